#pragma once

// The pieces the order window tests share: a loopback REST server answering by path, a signed-in user of any role,
// the trading data store over a live channel that never connects (quotes are fed to the store directly) and the
// workspace's open flags.

#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/soundcues.h"
#include "app/workspace/workspacewindows.h"
#include "core/clock.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "envelope.h"
#include "loopbackserver.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>
#include <QWidget>

#include <memory>

namespace OrderRig {

inline QJsonValue json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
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

/// One signed-in run against the loopback server.
struct Rig
{
    /// Answers by path below /api; paths without an answer get 404.
    QHash<QByteArray, LoopbackResponse> answers;
    LoopbackServer server;
    QNetworkAccessManager network;
    TestSettings settings;
    RecordingSounds sounds;
    Clock clock;
    std::unique_ptr<RestClient> rest;
    std::unique_ptr<AuthStore> auth;
    std::unique_ptr<LiveChannel> live;
    std::unique_ptr<QuoteBook> quotes;
    std::unique_ptr<AccountList> accounts;
    std::unique_ptr<TradingStore> store;
    SoundCues cues{sounds};
    WorkspaceWindows windows;

    Rig()
    {
        server.setHandler([this](const LoopbackRequest &r) {
            return answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
        answer("/market/subscribe", QJsonObject{});
        const QString base = server.url(QStringLiteral("/api")).toString();
        rest = std::make_unique<RestClient>(
            network, [base] { return base; }, [this] { return settings->readToken(); }, [] {});
        auth = std::make_unique<AuthStore>(*rest, *settings);
        auth->initialize();
        live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        quotes = std::make_unique<QuoteBook>(*rest, *live);
        accounts = std::make_unique<AccountList>(*rest);
        store = std::make_unique<TradingStore>(
            *rest, *live, *quotes, *accounts, *settings, clock, [this] { return auth->user(); }, 20);
        cues.follow(*auth);
        cues.follow(*store);
    }

    ~Rig()
    {
        store.reset();
        accounts.reset();
        quotes.reset();
        live.reset();
    }

    void answer(const QByteArray &path, const QJsonValue &data, int status = 200, int delayMs = 0)
    {
        answers.insert("/api" + path, LoopbackResponse{status, envelope(data), delayMs});
    }
    void answerRaw(const QByteArray &path, const QByteArray &body, int status = 200, int delayMs = 0)
    {
        answers.insert("/api" + path, LoopbackResponse{status, body, delayMs});
    }

    /// Signs in with a token of that role and those permission codes; the answer of /auth/login is set for the
    /// purpose.
    bool signIn(const QString &role, qint64 userId, const QString &username,
                const QStringList &codes = {QStringLiteral("CLIENT_READ"), QStringLiteral("USER_READ"),
                                            QStringLiteral("TRADING_EXECUTE")})
    {
        const QJsonObject claims{{"userId", userId},
                                 {"sub", username},
                                 {"roles", QStringList(QStringList{role} + codes).join(QLatin1Char(','))},
                                 {"sid", "s-1"}};
        answer("/auth/login", QJsonObject{{"token", makeToken(claims)}});
        std::optional<bool> ok;
        auth->login(username, QStringLiteral("pw"), QJsonValue(), false, [&](bool r) { ok = r; });
        return QTest::qWaitFor([&] { return ok.has_value(); }, 10000) && *ok;
    }

    QList<LoopbackRequest> requestsTo(const QByteArray &path) const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : server.requests()) {
            if (r.path() == "/api" + path)
                out.append(r);
        }
        return out;
    }

    QJsonObject lastBody(const QByteArray &path) const
    {
        const QList<LoopbackRequest> list = requestsTo(path);
        return list.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(list.last().body).object();
    }

    void quote(const Tick &t) { store->updateTicks({{t.token, t}}); }
};

} // namespace OrderRig
