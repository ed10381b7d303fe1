#pragma once

// The trading views' scripted run: a client or a dealer with positions loaded, and quotes fed to the store.

#include "app/table/kittablemodel.h"
#include "model/tick.h"

#include "fixedclock.h"
#include "scriptedrun.h"

inline QJsonValue jsonOf(const char *text)
{
    return ScriptedRun<>::json(text);
}

struct TradingFixture : ScriptedRun<FixedClock>
{
    TradingFixture() { clock.at = QDateTime(QDate(2026, 3, 10), QTime(2, 30, 15), Qt::UTC); }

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
