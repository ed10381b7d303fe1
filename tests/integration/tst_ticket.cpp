// Order entry against the demo broker: a client's market order from the ticket comes back as a position through
// the live channel; a dealer trades for a client of their hierarchy; a working order is changed from the modify
// window.

#include "app/modifyorder/modifyordermodel.h"
#include "app/ticket/ticketmodel.h"
#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/workspacewindows.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

/// One signed-in run built the way the terminal builds it, with the ticket the workspace keeps.
struct Run : SignedInRun
{
    explicit Run(DemoBrokerProcess &broker)
        : SignedInRun(broker)
        , ticket(std::make_unique<TicketModel>(*rest, *store, *auth, *accounts, 50, 200))
    {
        // As the ticket window does: the model asks, the workspace's open flag closes.
        QObject::connect(ticket.get(), &TicketModel::closeRequested, &windows, &WorkspaceWindows::closeTicket);
    }

    /// Types a search into the ticket and chooses the result on `exchange`.
    bool chooseInstrument(const QString &text, const QString &exchange)
    {
        ticket->setInstrumentSearchText(text);
        std::optional<Symbol> found;
        (void)QTest::qWaitFor(
            [&] {
                for (const Symbol &s : ticket->results()) {
                    if (s.tradingsymbol == text.toUpper() && s.exchange == exchange)
                        found = s;
                }
                return found.has_value();
            },
            kWaitMs);
        if (found)
            ticket->chooseInstrument(*found);
        return found.has_value();
    }

    bool place(const QString &side)
    {
        QSignalSpy finished(ticket.get(), &TicketModel::placeFinished);
        ticket->place(side);
        return finished.wait(kWaitMs) && finished.first().first().toBool();
    }

    /// The first position in `symbol` (of `product`, when given).
    std::optional<Position> position(const QString &symbol, const QString &product = {}) const
    {
        for (const Position &p : store->positions()) {
            if (p.symbol == symbol && (product.isEmpty() || p.productType == product))
                return p;
        }
        return std::nullopt;
    }

    std::unique_ptr<TicketModel> ticket;
};

} // namespace

class TestOrderEntryLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("100")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }

    void cleanup() { m_broker.reset(); }

    void clientMarketOrderArrivesAsPosition()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(QStringLiteral("client1"), QStringLiteral("Client@123")));
        QTRY_VERIFY_WITH_TIMEOUT(!run.store->loading() && !run.store->positions().isEmpty(), kWaitMs);
        QVERIFY(!run.position(QStringLiteral("INFY")));

        run.windows.openTicket();
        run.ticket->open();
        QCOMPARE(run.ticket->account()->id, run.auth->user()->idText());
        QVERIFY(run.chooseInstrument(QStringLiteral("infy"), QStringLiteral("NSE")));

        // The chosen instrument streams: its quote reaches the store and the MARKET price follows it.
        QTRY_VERIFY_WITH_TIMEOUT(run.ticket->quote() != nullptr, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(run.ticket->price() > 0, kWaitMs);
        QVERIFY(!run.ticket->bidText().isEmpty());

        run.ticket->setQuantity(3);
        QVERIFY(run.place(QStringLiteral("BUY")));
        QCOMPARE(run.ticket->successText(), QStringLiteral("Order placed!"));
        QVERIFY(run.ticket->errorText().isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(run.position(QStringLiteral("INFY")).has_value(), kWaitMs);
        QCOMPARE(run.position(QStringLiteral("INFY"))->netQuantity, 3.0);
        QCOMPARE(run.sounds.played.count(QStringLiteral("position_new")), 1);
        // A market ticket closes once the success text has been shown.
        QTRY_VERIFY_WITH_TIMEOUT(!run.windows.isTicketOpen(), kWaitMs);
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void dealerTradesForAClientOfTheirHierarchy()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(QStringLiteral("dealer1"), QStringLiteral("Dealer@123")));
        run.store->setSelectedClient(QJsonValue(QStringLiteral("client-102")), QStringLiteral("client2"));
        QTRY_VERIFY_WITH_TIMEOUT(!run.store->loading(), kWaitMs);

        run.ticket->open();
        QCOMPARE(run.ticket->account()->id, QStringLiteral("102"));
        QTRY_VERIFY_WITH_TIMEOUT(!run.ticket->accounts().isEmpty(), kWaitMs);
        QStringList ids;
        for (const TicketAccount &a : run.ticket->accounts())
            ids.append(a.id);
        QVERIFY(ids.contains(QStringLiteral("101")));
        QVERIFY(ids.contains(QStringLiteral("108")));  // a client of the dealer's sub-dealer
        QVERIFY(!ids.contains(QStringLiteral("112"))); // a client of the dealer beside them
        QVERIFY(!ids.contains(QStringLiteral("121"))); // a client of the manager above them

        QVERIFY(run.chooseInstrument(QStringLiteral("tcs"), QStringLiteral("NSE")));
        run.ticket->setQuantity(2);
        run.ticket->setProduct(QStringLiteral("MIS"));
        QVERIFY(run.place(QStringLiteral("SELL")));
        // client2 already holds TCS overnight (NRML): wait for the new intraday position itself.
        QTRY_VERIFY_WITH_TIMEOUT(run.position(QStringLiteral("TCS"), QStringLiteral("MIS")).has_value(), kWaitMs);
        QCOMPARE(run.position(QStringLiteral("TCS"), QStringLiteral("MIS"))->netQuantity, -2.0);
        QCOMPARE(run.position(QStringLiteral("TCS"), QStringLiteral("MIS"))->productType, QStringLiteral("MIS"));
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void workingOrderIsModified()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(QStringLiteral("client1"), QStringLiteral("Client@123")));
        QTRY_VERIFY_WITH_TIMEOUT(!run.store->loading() && !run.store->positions().isEmpty(), kWaitMs);

        run.windows.openTicket();
        run.ticket->open();
        QVERIFY(run.chooseInstrument(QStringLiteral("sbin"), QStringLiteral("NSE")));
        QTRY_VERIFY_WITH_TIMEOUT(run.ticket->quote() != nullptr, kWaitMs);
        run.ticket->setOrderType(QStringLiteral("LIMIT"));
        const double far = std::round(run.ticket->quote()->ltp * 0.5 * 20) / 20; // rests well below the market
        run.ticket->setPrice(far);
        run.ticket->setQuantity(4);
        QVERIFY(run.place(QStringLiteral("BUY")));
        QTRY_VERIFY_WITH_TIMEOUT(run.ticket->successText().isEmpty(), kWaitMs);
        QVERIFY(run.windows.isTicketOpen()); // a LIMIT ticket stays open

        std::optional<Order> working;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const Order &o : run.store->orders()) {
                    if (o.symbol == QLatin1String("SBIN") && o.isWorking())
                        working = o;
                }
                return working.has_value();
            }(),
            kWaitMs);
        QCOMPARE(working->price, far);

        ModifyOrderModel modify(*run.rest, *run.store, *working, ModifyOrderModel::endpointFor(*run.auth));
        QCOMPARE(modify.type(), QStringLiteral("LIMIT"));
        QVERIFY(modify.quote() != nullptr);
        modify.setMode(ModifyOrderModel::QuantityMode::Qty);
        modify.setModeText(QStringLiteral("6"));
        modify.stepPrice(-1);
        QSignalSpy succeeded(&modify, &ModifyOrderModel::succeeded);
        modify.submit();
        QVERIFY2(succeeded.wait(kWaitMs), qPrintable(modify.errorText()));

        const DemoBrokerProcess::Reply orders = m_broker->api(
            "GET", QStringLiteral("/trader/orders"), QJsonValue(QJsonValue::Undefined), run.settings->readToken());
        bool changed = false;
        for (const QJsonValue &v : orders.data().toObject().value(QLatin1String("content")).toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value(QLatin1String("id")).toInteger() == working->id)
                changed = o.value(QLatin1String("quantity")).toDouble() == 6 &&
                    std::abs(o.value(QLatin1String("price")).toDouble() - (far - 0.05)) < 1e-9;
        }
        QVERIFY(changed);
        QCOMPARE(run.forcedLogouts(), 0);
    }
};

QTEST_MAIN(TestOrderEntryLive)
#include "tst_ticket.moc"
