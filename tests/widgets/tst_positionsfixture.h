#pragma once

// A signed-in terminal in miniature for the trading views: a loopback REST server answering by path, the REST
// client, a session signed in with a made-up token, a live channel that never connects (its registrations stay
// queued) and the trading data store.

#include "app/table/kittablemodel.h"
#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/soundcues.h"
#include "model/tick.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "envelope.h"
#include "fixedclock.h"
#include "loopbackserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

inline QJsonValue jsonOf(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

struct TradingFixture
{
    /// Answers by path below /api; unknown paths answer 404.
    QHash<QByteArray, LoopbackResponse> answers;
    LoopbackServer server;
    QNetworkAccessManager network;
    TestSettings settings;
    RecordingSounds sounds;
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(2, 30, 15), Qt::UTC)};
    std::unique_ptr<RestClient> rest;
    std::unique_ptr<AuthStore> auth;
    std::unique_ptr<LiveChannel> live;
    std::unique_ptr<QuoteBook> quotes;
    std::unique_ptr<AccountList> accounts;
    std::unique_ptr<TradingStore> store;
    SoundCues cues{sounds};

    TradingFixture()
    {
        server.setHandler([this](const LoopbackRequest &r) {
            return answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
        answer("/market/subscribe", "{}");
        const QString base = server.url(QStringLiteral("/api")).toString();
        rest = std::make_unique<RestClient>(
            network, [base] { return base; }, [this] { return auth ? auth->token() : QString(); }, [] {});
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

    ~TradingFixture()
    {
        store.reset();
        accounts.reset();
        quotes.reset();
        live.reset();
        auth.reset();
        rest.reset();
    }

    void answer(const QByteArray &path, const char *data, int status = 200, int delayMs = 0)
    {
        answers.insert("/api" + path, LoopbackResponse{status, envelope(jsonOf(data)), delayMs});
    }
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

    /// Signs in as `role` with user id `id`.
    bool signIn(const QString &role, qint64 id, const QString &name)
    {
        const QString token = makeToken(
            QJsonObject{{"userId", double(id)}, {"sub", name}, {"roles", role}, {"sid", "s1"}, {"exp", 4102444800.0}});
        answer("/auth/login", QJsonDocument(QJsonObject{{"token", token}}).toJson().constData());
        std::optional<bool> outcome;
        auth->login(name, QStringLiteral("pw"), QJsonValue(1), false, [&](bool ok) { outcome = ok; });
        return QTest::qWaitFor([&] { return outcome.has_value(); }, 10000) && *outcome;
    }

    /// A client (id 101) with these open positions, loaded into the store.
    bool clientWithPositions(const char *positions, const char *orders = "[]")
    {
        answer("/trader/risk", R"({"balance":100000,"creditBalance":0,"usedMargin":1000,"blockedMargin":0})");
        answer("/trader/positions/open", positions);
        answer("/trader/orders", orders);
        if (!signIn(QStringLiteral("ROLE_CLIENT"), 101, QStringLiteral("client1")))
            return false;
        store->initializeClient();
        return QTest::qWaitFor([this] { return store->balance().has_value() && !store->loading(); }, 10000);
    }

    /// A dealer (id 3) with client 7 active and these positions loaded.
    bool dealerWithClientSeven(const char *positions, const char *orders = "[]")
    {
        answer("/risk/client/7", R"({"balance":100000,"creditBalance":0,"usedMargin":1000,"blockedMargin":0})");
        answer("/positions/client/7", positions);
        answer("/orders/client/7", orders);
        if (!signIn(QStringLiteral("ROLE_DEALER"), 3, QStringLiteral("dealer1")))
            return false;
        store->setSelectedClient(QJsonValue(QStringLiteral("client-7")), QStringLiteral("Asha Rao"));
        return QTest::qWaitFor([this] { return store->balance().has_value() && !store->loading(); }, 10000);
    }

    void quote(qint64 token, double ltp, double bid = 0, double ask = 0, const QString &symbol = QString())
    {
        Tick t;
        t.token = token;
        t.ltp = ltp;
        t.bid = bid;
        t.ask = ask;
        t.symbol = symbol;
        store->updateTicks({{token, t}});
    }
};

/// The text of a cell of a kit table by row id and column.
inline QString cellText(const KitTableModel &model, const QString &rowId, int column)
{
    const int row = model.rowOf(rowId);
    return row < 0 ? QStringLiteral("<no row %1>").arg(rowId) : model.index(row, column).data().toString();
}

inline KitTone cellTone(const KitTableModel &model, const QString &rowId, int column)
{
    const int row = model.rowOf(rowId);
    return row < 0 ? KitTone::Default : KitTone(model.index(row, column).data(KitTableModel::ToneRole).toInt());
}
