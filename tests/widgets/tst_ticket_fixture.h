#pragma once

// The pieces the order window tests share: a scripted run signed in as any role (quotes are fed to the store
// directly) and the workspace's open flags.

#include "app/workspace/workspacewindows.h"

#include "scriptedrun.h"

#include <QDir>
#include <QWidget>

namespace OrderRig {

inline QJsonValue json(const char *text)
{
    return ScriptedRun<>::json(text);
}

/// A quote for the store.
inline Tick tick(qint64 token, const QString &symbol, double ltp, double bid, double ask,
                 std::optional<double> change = std::nullopt)
{
    Tick t;
    t.token = token;
    t.symbol = symbol;
    t.ltp = ltp;
    t.bid = bid;
    t.ask = ask;
    t.change = change;
    return t;
}

/// Saves a grab of `w` when QUORVEX_SCREENSHOTS names a folder.
inline void screenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

/// One signed-in run against the loopback server, with the workspace's open flags.
struct Rig : ScriptedRun<>
{
    WorkspaceWindows windows;

    /// Signs in with a token of that role and those permission codes.
    bool signIn(const QString &role, qint64 userId, const QString &username,
                const QStringList &codes = {QStringLiteral("CLIENT_READ"), QStringLiteral("USER_READ"),
                                            QStringLiteral("TRADING_EXECUTE")})
    {
        return ScriptedRun::signIn(role, userId, username, codes);
    }

    void quote(const Tick &t) { store->updateTicks({{t.token, t}}); }
};

} // namespace OrderRig
