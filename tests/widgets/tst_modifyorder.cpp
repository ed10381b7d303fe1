// The modify window of a working order: lots and units, price steps, the quote strip, the bodies it sends to the
// client and staff endpoints, and what a failure leaves on screen.

#include "app/modifyorder/modifyordermodel.h"
#include "trading/modifyorder/modifyorderwindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/quotecell.h"
#include "ui/kit/resultbox.h"
#include "ui/kit/theme.h"

#include "tst_ticket_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace OrderRig;

namespace {

// A lot size or price of 0 leaves the key out altogether, so the tests cover orders that lack the
// field. The id 7 reappears in the endpoint paths, and the token 13001 is the one quoteStrip()
// feeds.
Order order(const QString &type, double quantity, double lotSize, double price = 0,
            const QString &side = QStringLiteral("BUY"))
{
    QJsonObject o{{"id", 7},         {"orderId", "7"}, {"symbol", "NIFTY26DECFUT"}, {"instrumentToken", 13001},
                  {"side", side},    {"type", type},   {"productType", "NRML"},     {"quantity", quantity},
                  {"status", "OPEN"}};
    if (lotSize > 0)
        o.insert("lotSize", lotSize);
    if (price > 0)
        o.insert("price", price);
    return Order::fromJson(o);
}

} // namespace

// Each test works on its own Rig, so prepared answers, quotes and the list of received requests
// start afresh. Model rules are tested on a bare ModifyOrderModel; what needs clicks, focus or a
// server answer goes through the window.
class TestModifyOrder : public QObject
{
    Q_OBJECT

    std::unique_ptr<Rig> m_rig;

    // The model is built on the rig's client and store, so it has to be gone before cleanup()
    // drops the rig. As a local of the test it is.
    std::unique_ptr<ModifyOrderModel> model(const Order &o,
                                            ModifyOrderModel::Endpoint e = ModifyOrderModel::Endpoint::Client)
    {
        return std::make_unique<ModifyOrderModel>(*m_rig->rest, *m_rig->store, o, e);
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init() { m_rig = std::make_unique<Rig>(); }
    void cleanup() { m_rig.reset(); }

    // SL_M opens as SL, and a type that the window does not offer falls back to MARKET.
    void startType_data()
    {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("start");
        QTest::newRow("SL") << QStringLiteral("SL") << QStringLiteral("SL");
        QTest::newRow("SL_M") << QStringLiteral("SL_M") << QStringLiteral("SL");
        QTest::newRow("LIMIT") << QStringLiteral("LIMIT") << QStringLiteral("LIMIT");
        QTest::newRow("MARKET") << QStringLiteral("MARKET") << QStringLiteral("MARKET");
        QTest::newRow("unknown") << QStringLiteral("BRACKET") << QStringLiteral("MARKET");
    }
    void startType()
    {
        QFETCH(QString, orderType);
        QFETCH(QString, start);
        QCOMPARE(ModifyOrderModel::startType(orderType), start);
    }

    // Lots are the quantity divided by the lot size, cut to a whole number and at least 1. The
    // hint is worked out from the lots, not from the order: 75 with lot 50 gives 1 lot and "50
    // UNITS", while the unit count stays 75.
    void lots_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("lotSize");
        // The values below are wrapped in qint64() because QTest requires the streamed type to
        // match the column type exactly.
        QTest::addColumn<qint64>("lots");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("lotHint");
        QTest::newRow("75 with lot 50") << 75.0 << 50.0 << qint64(1) << qint64(75)
                                        << QStringLiteral("50 UNITS (LOT: 50)");
        // 20 / 50 cuts to 0 lots and is raised to 1, so lot mode would send more than the order
        // holds. Unit mode keeps the 20.
        QTest::newRow("below one lot") << 20.0 << 50.0 << qint64(1) << qint64(20)
                                       << QStringLiteral("50 UNITS (LOT: 50)");
        QTest::newRow("three lots") << 150.0 << 50.0 << qint64(3) << qint64(150)
                                    << QStringLiteral("150 UNITS (LOT: 50)");
        // A missing lot size counts as 1, so lots and units are the same number.
        QTest::newRow("no lot size") << 12.0 << 0.0 << qint64(12) << qint64(12) << QStringLiteral("12 UNITS (LOT: 1)");
        QTest::newRow("no quantity") << 0.0 << 25.0 << qint64(1) << qint64(1) << QStringLiteral("25 UNITS (LOT: 25)");
    }
    void lots()
    {
        QFETCH(double, quantity);
        QFETCH(double, lotSize);
        QFETCH(qint64, lots);
        QFETCH(qint64, units);
        QFETCH(QString, lotHint);
        auto m = model(order(QStringLiteral("LIMIT"), quantity, lotSize, 100));
        QCOMPARE(m->mode(), ModifyOrderModel::QuantityMode::Lot);
        QCOMPARE(m->lots(), lots);
        QCOMPARE(m->quantityHint(), lotHint);
        // Unit mode starts from the order's own quantity and not from lots x lot size, so an odd
        // quantity such as 75 survives the switch.
        m->setMode(ModifyOrderModel::QuantityMode::Qty);
        QCOMPARE(m->units(), units);
        QCOMPARE(m->quantity(), double(units));
    }

    void quantityNeverBelowOne()
    {
        // 100 units with lot 50 open as 2 lots. The first step down reaches 1 and the second must
        // leave it there.
        auto m = model(order(QStringLiteral("LIMIT"), 100, 50, 100));
        m->stepQuantity(-1);
        m->stepQuantity(-1);
        QCOMPARE(m->lots(), qint64(1));
        m->stepQuantity(1);
        QCOMPARE(m->quantity(), 100.0);
        // The field held 2 lots before this, so unreadable text becomes 1 and does not keep the
        // earlier value.
        m->setModeText(QStringLiteral("abc"));
        QCOMPARE(m->lots(), qint64(1));
        // Fractions are cut, not rounded: 4.9 gives 4 lots, which is 4 x 50 = 200 units.
        m->setModeText(QStringLiteral("4.9"));
        QCOMPARE(m->lots(), qint64(4));
        QCOMPARE(m->quantityHint(), QStringLiteral("200 UNITS (LOT: 50)"));
        m->setMode(ModifyOrderModel::QuantityMode::Qty); // each mode keeps its own value
        QCOMPARE(m->units(), qint64(100));
        m->setModeText(QStringLiteral("0"));
        QCOMPARE(m->units(), qint64(1));
    }

    // One step is 0.05. The result is rounded to two decimals, held at 0 from below, and written
    // with both decimals.
    void priceSteps_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty up") << QString() << 1 << QStringLiteral("0.05");
        QTest::newRow("up") << QStringLiteral("100.10") << 1 << QStringLiteral("100.15");
        QTest::newRow("down") << QStringLiteral("0.3") << -1 << QStringLiteral("0.25");
        // 100.123 + 0.05 = 100.173, which becomes 100.17; the start is not first moved to a
        // multiple of 0.05.
        QTest::newRow("rounded to two decimals") << QStringLiteral("100.123") << 1 << QStringLiteral("100.17");
        // 0.03 - 0.05 would be -0.02, so the result stops at 0.
        QTest::newRow("never below 0") << QStringLiteral("0.03") << -1 << QStringLiteral("0.00");
        QTest::newRow("unreadable counts as 0") << QStringLiteral("-") << -1 << QStringLiteral("0.00");
    }
    void priceSteps()
    {
        QFETCH(QString, start);
        QFETCH(int, direction);
        QFETCH(QString, result);
        auto m = model(order(QStringLiteral("LIMIT"), 50, 50));
        QCOMPARE(m->priceText(), QString()); // no price: empty field
        m->setPriceText(start);
        m->stepPrice(direction);
        QCOMPARE(m->priceText(), result);
    }

    // Each row starts from 75 units with lot 50, so lot mode sends 1 x 50 = 50 and unit mode sends
    // 75.
    void bodies_data()
    {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("newType");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("qtyMode");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("limit, lots") << QStringLiteral("LIMIT") << QStringLiteral("LIMIT") << QStringLiteral("101.5")
                                     << false << json(R"({"quantity":50,"type":"LIMIT","price":101.5})").toObject();
        QTest::newRow("limit, units") << QStringLiteral("LIMIT") << QStringLiteral("LIMIT") << QStringLiteral("101.5")
                                      << true << json(R"({"quantity":75,"type":"LIMIT","price":101.5})").toObject();
        // The typed price is still in the field, but a market body must not carry it.
        QTest::newRow("market leaves the price out")
            << QStringLiteral("LIMIT") << QStringLiteral("MARKET") << QStringLiteral("101.5") << false
            << json(R"({"quantity":50,"type":"MARKET"})").toObject();
        QTest::newRow("market to limit, empty price")
            << QStringLiteral("MARKET") << QStringLiteral("LIMIT") << QString() << false
            << json(R"({"quantity":50,"type":"LIMIT"})").toObject();
        // A price of 0 is treated like an empty one: the key is left out and no zero is sent.
        QTest::newRow("zero price") << QStringLiteral("LIMIT") << QStringLiteral("SL") << QStringLiteral("0") << false
                                    << json(R"({"quantity":50,"type":"SL"})").toObject();
        // Both the order and setType() are given SL_M here, yet the body has to say SL.
        QTest::newRow("stop-loss market starts as SL")
            << QStringLiteral("SL_M") << QStringLiteral("SL_M") << QStringLiteral("99.95") << true
            << json(R"({"quantity":75,"type":"SL","price":99.95})").toObject();
    }
    void bodies()
    {
        QFETCH(QString, orderType);
        QFETCH(QString, newType);
        QFETCH(QString, price);
        QFETCH(bool, qtyMode);
        QFETCH(QJsonObject, expected);
        // The order has no price of its own, so a price in the body can only come from
        // setPriceText().
        auto m = model(order(orderType, 75, 50));
        m->setType(newType);
        m->setPriceText(price);
        if (qtyMode)
            m->setMode(ModifyOrderModel::QuantityMode::Qty);
        // Whole objects are compared, so an extra key fails just as a missing one does; the order
        // of the keys does not matter.
        QCOMPARE(m->body(), expected);
    }

    // The two endpoints take the same body and differ only in the path.
    void submitToTheRightEndpoint_data()
    {
        QTest::addColumn<ModifyOrderModel::Endpoint>("endpoint");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("client") << ModifyOrderModel::Endpoint::Client << QByteArray("/trader/orders/7");
        QTest::newRow("staff") << ModifyOrderModel::Endpoint::Staff << QByteArray("/orders/7");
    }
    void submitToTheRightEndpoint()
    {
        QFETCH(ModifyOrderModel::Endpoint, endpoint);
        QFETCH(QByteArray, path);
        m_rig->answer(path, json(R"({"id":7,"status":"OPEN"})"));
        QWidget host;
        host.resize(1000, 700);
        host.show();
        int successes = 0;
        // open() returns a window that deletes itself after a success. The QPointer turns null at
        // that moment, where a plain pointer would be left dangling.
        QPointer<ModifyOrderWindow> w =
            ModifyOrderWindow::open(&host, *m_rig->rest, *m_rig->store, order(QStringLiteral("LIMIT"), 75, 50, 101.25),
                                    endpoint, [&successes] { ++successes; });
        QVERIFY(w->isOpen());
        QCOMPARE(w->title(), QStringLiteral("Modify Order #7 — NIFTY DEC"));
        QCOMPARE(w->subtitle(), QStringLiteral("NIFTY26DECFUT · BUY · NRML · LIMIT"));
        QCOMPARE(w->okButton()->text(), QStringLiteral("Modify Order"));
        QCOMPARE(w->dialogWidth(), 400);
        // The window opens with 1 lot (75 / 50, cut), so one click makes it 2 lots and the body
        // below has 2 x 50 = 100.
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("modifyQuantityPlus")), Qt::LeftButton);
        QVERIFY(w->submit());
        // The callback runs only once the answer has come in through the event loop, so the count
        // has to be polled.
        QTRY_COMPARE(successes, 1);
        QTRY_VERIFY(w.isNull()); // closed and deleted
        const QList<LoopbackRequest> sent = m_rig->requestsTo(path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("PUT"));
        // Compared after parsing, so spacing and key order in the sent bytes play no part.
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(),
                 json(R"({"quantity":100,"type":"LIMIT","price":101.25})").toObject());
    }

    // The error text comes from the server's message if there is one, from a fixed text if a 200
    // reports no success without saying why, and from the status code if the body is empty.
    void failureKeepsTheEntries_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("server message") << 400 << envelope(QJsonValue(), false, "Order is no longer open")
                                        << QStringLiteral("Order is no longer open");
        QTest::newRow("2xx not successful") << 200 << envelope(QJsonValue(), false) << QStringLiteral("Modify failed");
        QTest::newRow("no text") << 500 << QByteArray() << QStringLiteral("Request failed with status code 500");
    }
    void failureKeepsTheEntries()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_rig->answerRaw("/trader/orders/7", body, status);
        QWidget host;
        host.resize(1000, 700);
        host.show();
        int successes = 0;
        // Built on the stack and not through open(), so the test owns the window and can still
        // look into it after the failure.
        ModifyOrderWindow w(
            &host, *m_rig->rest, *m_rig->store, order(QStringLiteral("LIMIT"), 75, 50, 101.25),
            ModifyOrderModel::Endpoint::Client, [&successes] { ++successes; }, 0);
        w.setOpen(true);
        auto *price = w.findChild<QLineEdit *>(QStringLiteral("modifyPrice"));
        // Selecting first makes the typed text replace the 101.25 from the order and not extend
        // it.
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("99.5"));
        // Set up before submit(), so the signal cannot be missed.
        QSignalSpy failed(&w.model(), &ModifyOrderModel::failed);
        QVERIFY(w.submit());
        QVERIFY(w.isOkBusy());
        QVERIFY(!w.submit()); // busy: one change at a time
        // Runs the event loop until the answer has been handled; the busy state ends only in here.
        QVERIFY(failed.wait(10000));
        auto *box = w.findChild<ResultBox *>(QStringLiteral("modifyError"));
        QCOMPARE(box->text(), error);
        QVERIFY(box->isVisible());
        QVERIFY(box->isShaking());
        QVERIFY(w.isOpen());
        QVERIFY(!w.isOkBusy());
        QCOMPARE(successes, 0);
        // The typed price is still there, not the order's 101.25, so the user can correct it and
        // send again.
        QCOMPARE(price->text(), QStringLiteral("99.5"));
        // Proves that the refused second submit() did not reach the server.
        QCOMPARE(m_rig->requestsTo("/trader/orders/7").size(), 1);
    }

    void quoteStrip()
    {
        // The bid of 0 stands for no bid, which is what lets the last price appear in the bid cell
        // below.
        m_rig->quote(tick(13001, QStringLiteral("NIFTY26DECFUT"), 26161.9, 0, 26163.25, -0.2));
        QWidget host;
        host.resize(1000, 700);
        host.show();
        ModifyOrderWindow w(&host, *m_rig->rest, *m_rig->store,
                            order(QStringLiteral("MARKET"), 75, 75, 0, QStringLiteral("SELL")),
                            ModifyOrderModel::Endpoint::Staff, {}, 0);
        w.setOpen(true);
        auto *bid = w.findChild<QuoteCell *>(QStringLiteral("modifyBid"));
        auto *ltp = w.findChild<QuoteCell *>(QStringLiteral("modifyLtp"));
        auto *ask = w.findChild<QuoteCell *>(QStringLiteral("modifyAsk"));
        QCOMPARE(bid->value(), QStringLiteral("26,161.90")); // no bid: the last price
        QCOMPARE(ltp->value(), QStringLiteral("26,161.90"));
        QCOMPARE(ask->value(), QStringLiteral("26,163.25"));
        QVERIFY(bid->isHighlighted()); // a SELL order looks at the bid
        QVERIFY(!ask->isHighlighted());

        // Market: no price field, no "Copy LTP".
        QVERIFY(w.findChild<QLineEdit *>(QStringLiteral("modifyAtBest"))->isVisible());
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("modifyPriceLabel"))->text(), QStringLiteral("Market Execution"));
        QVERIFY(!w.findChild<KitButton *>(QStringLiteral("modifyCopyLtp"))->isVisible());

        // Switching to LIMIT brings back what a market order hides: the price field and the button
        // that copies the last price.
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("modifyTypeLIMIT")), Qt::LeftButton);
        QCOMPARE(w.model().type(), QStringLiteral("LIMIT"));
        auto *copy = w.findChild<KitButton *>(QStringLiteral("modifyCopyLtp"));
        QVERIFY(copy->isVisible());
        // Clicking a quote cell puts its price into the field, without the thousands separator the
        // cell shows: "26,163.25" becomes "26163.25".
        QTest::mouseClick(ask, Qt::LeftButton);
        QCOMPARE(w.findChild<QLineEdit *>(QStringLiteral("modifyPrice"))->text(), QStringLiteral("26163.25"));
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(w.model().priceText(), QStringLiteral("26161.90"));

        // A newer quote reaches the strip; without a token the symbol finds it.
        m_rig->quote(tick(13001, QStringLiteral("NIFTY26DECFUT"), 26170, 26169.5, 26170.5, 0.1));
        QCOMPARE(bid->value(), QStringLiteral("26,169.50"));
        Order byName = order(QStringLiteral("LIMIT"), 75, 75);
        // Cleared after parsing, so the model can find the quote only through the symbol.
        byName.instrumentToken = 0;
        auto m = model(byName);
        QCOMPARE(m->bidOrLast(), 26169.5);
    }

    void screenshot()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEX_SCREENSHOTS"))
            QSKIP("QUORVEX_SCREENSHOTS is not set");
        m_rig->quote(tick(13001, QStringLiteral("NIFTY26DECFUT"), 26161.9, 26160.5, 26163.25, 0.42));
        // The refusal is prepared before the window opens, so that submit() below leads to the
        // error box for the second picture.
        m_rig->answerRaw("/trader/orders/7", envelope(QJsonValue(), false, "Price is outside the daily band"), 400);
        QWidget host;
        host.setObjectName(QStringLiteral("shotHost"));
        // The selector names the host only, so the background does not spread to the widgets
        // inside it.
        host.setStyleSheet(QStringLiteral("#shotHost { background: %1; }").arg(Theme::face().name()));
        host.resize(900, 620);
        host.show();
        ModifyOrderWindow w(&host, *m_rig->rest, *m_rig->store, order(QStringLiteral("LIMIT"), 75, 75, 26150.5),
                            ModifyOrderModel::Endpoint::Client, {}, 0);
        w.setOpen(true);
        // Waits for the opening to finish, so the picture shows the window at rest.
        QTRY_VERIFY(w.isSettled());
        OrderRig::screenshot(&w, QStringLiteral("modifyorder"));
        QVERIFY(w.submit());
        QTRY_VERIFY(!w.model().errorText().isEmpty());
        // The error text appears while the box is still shaking; waiting for the end gives a
        // picture with the box in its final place.
        QTRY_VERIFY(!w.findChild<ResultBox *>(QStringLiteral("modifyError"))->isShaking());
        OrderRig::screenshot(&w, QStringLiteral("modifyorder-error"));
        // Captures the host and not the window, to show the window in its surroundings.
        OrderRig::screenshot(&host, QStringLiteral("modifyorder-in-window"));
    }
};

QTEST_MAIN(TestModifyOrder)
#include "tst_modifyorder.moc"
