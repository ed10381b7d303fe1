#pragma once

// Shared pieces of the account editor tests: a window to host dialogs and a REST client aimed at a loopback
// server that answers through a handler and records the requests.

#include "net/rest/restclient.h"
#include "ui/kit/theme.h"

#include "loopbackserver.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <QWidget>

#include <memory>

struct EditorHarness
{
    LoopbackServer server;
    QNetworkAccessManager network;
    std::unique_ptr<RestClient> rest;
    std::unique_ptr<QWidget> window;
    int forcedLogouts = 0;

    EditorHarness()
    {
        rest = std::make_unique<RestClient>(
            network, [this] { return QStringLiteral("http://127.0.0.1:%1/api").arg(server.port()); },
            [] { return QStringLiteral("t0k"); }, [this] { ++forcedLogouts; });
        window = std::make_unique<QWidget>();
        window->resize(1100, 700);
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
    }

    /// Answers every path with an envelope; `routes` maps "METHOD /path" to (status, body).
    void route(const QHash<QByteArray, QPair<int, QJsonObject>> &routes)
    {
        server.setHandler([routes](const LoopbackRequest &r) {
            const QByteArray key = r.method + ' ' + r.path().mid(4); // without "/api"
            const auto found = routes.constFind(key);
            if (found == routes.cend())
                return LoopbackResponse{404, R"({"success":false,"message":"no route"})"};
            return LoopbackResponse{found->first, QJsonDocument(found->second).toJson(QJsonDocument::Compact)};
        });
    }

    static QJsonObject ok(const QJsonValue &data = QJsonValue())
    {
        return QJsonObject{{QStringLiteral("success"), true},
                           {QStringLiteral("message"), QStringLiteral("ok")},
                           {QStringLiteral("data"), data}};
    }
    static QJsonObject failed(const QString &message)
    {
        QJsonObject o{{QStringLiteral("success"), false}};
        if (!message.isEmpty())
            o.insert(QStringLiteral("message"), message);
        return o;
    }

    /// The body of the last request to `path` ("/clients/42"), parsed.
    QJsonObject lastBody(const QByteArray &method, const QByteArray &path) const
    {
        const QList<LoopbackRequest> all = server.requests();
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (all[i].method == method && all[i].path() == "/api" + path)
                return QJsonDocument::fromJson(all[i].body).object();
        }
        return {};
    }
    int count(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : server.requests())
            n += (r.method == method && r.path() == "/api" + path) ? 1 : 0;
        return n;
    }
};
