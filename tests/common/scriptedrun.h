#pragma once

#include "app/trading/accountlist.h"
#include "app/trading/quotebook.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/soundcues.h"
#include "core/clock.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "envelope.h"
#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

/// A signed-in terminal in miniature against a scripted server: a loopback REST server answering by path below /api
/// (unknown paths answer 404), the REST client, a session signed in with a made-up token, a live channel that never
/// connects (its registrations stay queued), the quote book, the account list and the trading data store, with the
/// sounds the run's cues play recorded. `ClockType` is the run's clock (a FixedClock where a test moves time).
template <class ClockType = Clock>
class ScriptedRun
{
public:
    QHash<QByteArray, LoopbackResponse> answers;
    LoopbackServer server;
    QNetworkAccessManager network;
    TestSettings settings;
    RecordingSounds sounds;
    ClockType clock;
    std::unique_ptr<RestClient> rest;
    std::unique_ptr<AuthStore> auth;
    std::unique_ptr<LiveChannel> live;
    std::unique_ptr<QuoteBook> quotes;
    std::unique_ptr<AccountList> accounts;
    std::unique_ptr<TradingStore> store;
    SoundCues cues{sounds};

    /// `tickBatchMs`: the store's quote batching interval.
    explicit ScriptedRun(int tickBatchMs = 20)
    {
        server.setHandler([this](const LoopbackRequest &r) {
            return answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
        answer("/market/subscribe", QJsonObject{});
        const QString base = server.url(QStringLiteral("/api")).toString();
        rest = std::make_unique<RestClient>(
            network, [base] { return base; }, [this] { return auth ? auth->token() : QString(); }, [] {});
        auth = std::make_unique<AuthStore>(*rest, *settings);
        auth->initialize();
        live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        quotes = std::make_unique<QuoteBook>(*rest, *live, clock);
        accounts = std::make_unique<AccountList>(*rest);
        store = std::make_unique<TradingStore>(
            *rest, *live, *quotes, *accounts, *settings, clock, [this] { return auth->user(); }, tickBatchMs);
        cues.follow(*auth);
        cues.follow(*store);
    }

    virtual ~ScriptedRun()
    {
        store.reset();
        accounts.reset();
        quotes.reset();
        live.reset();
        auth.reset();
        rest.reset();
    }

    ScriptedRun(const ScriptedRun &) = delete;
    ScriptedRun &operator=(const ScriptedRun &) = delete;

    /// JSON text of a test's own making (fails the test run when it is not JSON).
    static QJsonValue json(const char *text)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
        if (error.error != QJsonParseError::NoError)
            qFatal("bad test JSON: %s", text);
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }

    /// Answers `path` (below /api) with `data` in the server's envelope.
    void answer(const QByteArray &path, const QJsonValue &data, int status = 200, int delayMs = 0)
    {
        answers.insert("/api" + path, LoopbackResponse{status, envelope(data), delayMs});
    }
    void answer(const QByteArray &path, const char *jsonText, int status = 200, int delayMs = 0)
    {
        answer(path, json(jsonText), status, delayMs);
    }
    /// Answers `path` with these bytes as they stand.
    void answerRaw(const QByteArray &path, const QByteArray &body, int status = 200, int delayMs = 0)
    {
        answers.insert("/api" + path, LoopbackResponse{status, body, delayMs});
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

    /// The JSON body of the last request to `path`; empty when there was none.
    QJsonObject lastBody(const QByteArray &path) const
    {
        const QList<LoopbackRequest> list = requestsTo(path);
        return list.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(list.last().body).object();
    }

    /// Signs in as `role` with user id `userId` and these permission codes; /auth/login is answered for the purpose.
    bool signIn(const QString &role, qint64 userId, const QString &username, const QStringList &codes = {})
    {
        const QJsonObject claims{{"userId", double(userId)},
                                 {"sub", username},
                                 {"roles", QStringList(QStringList{role} + codes).join(QLatin1Char(','))},
                                 {"sid", "s1"},
                                 {"exp", 4102444800.0}};
        answer("/auth/login", QJsonObject{{"token", makeToken(claims)}});
        std::optional<bool> outcome;
        auth->login(username, QStringLiteral("pw"), QJsonValue(1), false, [&](bool ok) { outcome = ok; });
        return QTest::qWaitFor([&] { return outcome.has_value(); }, 10000) && *outcome;
    }
};
