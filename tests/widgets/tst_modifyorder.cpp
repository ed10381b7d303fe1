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

using namespace Qt::Literals::StringLiterals;
using namespace OrderRig;

namespace {

Order order(const QString &type, double quantity, double lotSize, double price = 0, const QString &side = u"BUY"_s)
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

class TestModifyOrder : public QObject
{
    Q_OBJECT

    std::unique_ptr<Rig> m_rig;

    std::unique_ptr<ModifyOrderModel> model(const Order &o,
                                            ModifyOrderModel::Endpoint e = ModifyOrderModel::Endpoint::Client)
    {
        return std::make_unique<ModifyOrderModel>(*m_rig->rest, *m_rig->store, o, e);
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init() { m_rig = std::make_unique<Rig>(); }
    void cleanup() { m_rig.reset(); }

    void startType_data()
    {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("start");
        QTest::newRow("SL") << u"SL"_s << u"SL"_s;
        QTest::newRow("SL_M") << u"SL_M"_s << u"SL"_s;
        QTest::newRow("LIMIT") << u"LIMIT"_s << u"LIMIT"_s;
        QTest::newRow("MARKET") << u"MARKET"_s << u"MARKET"_s;
        QTest::newRow("unknown") << u"BRACKET"_s << u"MARKET"_s;
    }
    void startType()
    {
        QFETCH(QString, orderType);
        QFETCH(QString, start);
        QCOMPARE(ModifyOrderModel::startType(orderType), start);
    }

    void lots_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("lotSize");
        QTest::addColumn<qint64>("lots");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("lotHint");
        QTest::newRow("75 with lot 50") << 75.0 << 50.0 << qint64(1) << qint64(75) << u"50 UNITS (LOT: 50)"_s;
        QTest::newRow("below one lot") << 20.0 << 50.0 << qint64(1) << qint64(20) << u"50 UNITS (LOT: 50)"_s;
        QTest::newRow("three lots") << 150.0 << 50.0 << qint64(3) << qint64(150) << u"150 UNITS (LOT: 50)"_s;
        QTest::newRow("no lot size") << 12.0 << 0.0 << qint64(12) << qint64(12) << u"12 UNITS (LOT: 1)"_s;
        QTest::newRow("no quantity") << 0.0 << 25.0 << qint64(1) << qint64(1) << u"25 UNITS (LOT: 25)"_s;
    }
    void lots()
    {
        QFETCH(double, quantity);
        QFETCH(double, lotSize);
        QFETCH(qint64, lots);
        QFETCH(qint64, units);
        QFETCH(QString, lotHint);
        auto m = model(order(u"LIMIT"_s, quantity, lotSize, 100));
        QCOMPARE(m->mode(), ModifyOrderModel::QuantityMode::Lot);
        QCOMPARE(m->lots(), lots);
        QCOMPARE(m->quantityHint(), lotHint);
        m->setMode(ModifyOrderModel::QuantityMode::Qty);
        QCOMPARE(m->units(), units);
        QCOMPARE(m->quantity(), double(units));
    }

    void quantityNeverBelowOne()
    {
        auto m = model(order(u"LIMIT"_s, 100, 50, 100));
        m->stepQuantity(-1);
        m->stepQuantity(-1);
        QCOMPARE(m->lots(), qint64(1));
        m->stepQuantity(1);
        QCOMPARE(m->quantity(), 100.0);
        m->setModeText(u"abc"_s);
        QCOMPARE(m->lots(), qint64(1));
        m->setModeText(u"4.9"_s);
        QCOMPARE(m->lots(), qint64(4));
        QCOMPARE(m->quantityHint(), u"200 UNITS (LOT: 50)"_s);
        m->setMode(ModifyOrderModel::QuantityMode::Qty); // each mode keeps its own value
        QCOMPARE(m->units(), qint64(100));
        m->setModeText(u"0"_s);
        QCOMPARE(m->units(), qint64(1));
    }

    void priceSteps_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty up") << QString() << 1 << u"0.05"_s;
        QTest::newRow("up") << u"100.10"_s << 1 << u"100.15"_s;
        QTest::newRow("down") << u"0.3"_s << -1 << u"0.25"_s;
        QTest::newRow("rounded to two decimals") << u"100.123"_s << 1 << u"100.17"_s;
        QTest::newRow("never below 0") << u"0.03"_s << -1 << u"0.00"_s;
        QTest::newRow("unreadable counts as 0") << u"-"_s << -1 << u"0.00"_s;
    }
    void priceSteps()
    {
        QFETCH(QString, start);
        QFETCH(int, direction);
        QFETCH(QString, result);
        auto m = model(order(u"LIMIT"_s, 50, 50));
        QCOMPARE(m->priceText(), QString()); // no price: empty field
        m->setPriceText(start);
        m->stepPrice(direction);
        QCOMPARE(m->priceText(), result);
    }

    void bodies_data()
    {
        QTest::addColumn<QString>("orderType");
        QTest::addColumn<QString>("newType");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("qtyMode");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("limit, lots") << u"LIMIT"_s << u"LIMIT"_s << u"101.5"_s << false
                                     << json(R"({"quantity":50,"type":"LIMIT","price":101.5})").toObject();
        QTest::newRow("limit, units") << u"LIMIT"_s << u"LIMIT"_s << u"101.5"_s << true
                                      << json(R"({"quantity":75,"type":"LIMIT","price":101.5})").toObject();
        QTest::newRow("market leaves the price out") << u"LIMIT"_s << u"MARKET"_s << u"101.5"_s << false
                                                     << json(R"({"quantity":50,"type":"MARKET"})").toObject();
        QTest::newRow("market to limit, empty price")
            << u"MARKET"_s << u"LIMIT"_s << QString() << false << json(R"({"quantity":50,"type":"LIMIT"})").toObject();
        QTest::newRow("zero price") << u"LIMIT"_s << u"SL"_s << u"0"_s << false
                                    << json(R"({"quantity":50,"type":"SL"})").toObject();
        QTest::newRow("stop-loss market starts as SL")
            << u"SL_M"_s << u"SL_M"_s << u"99.95"_s << true
            << json(R"({"quantity":75,"type":"SL","price":99.95})").toObject();
    }
    void bodies()
    {
        QFETCH(QString, orderType);
        QFETCH(QString, newType);
        QFETCH(QString, price);
        QFETCH(bool, qtyMode);
        QFETCH(QJsonObject, expected);
        auto m = model(order(orderType, 75, 50));
        m->setType(newType);
        m->setPriceText(price);
        if (qtyMode)
            m->setMode(ModifyOrderModel::QuantityMode::Qty);
        QCOMPARE(m->body(), expected);
    }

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
        QPointer<ModifyOrderWindow> w =
            ModifyOrderWindow::open(&host, *m_rig->rest, *m_rig->store, order(u"LIMIT"_s, 75, 50, 101.25), endpoint,
                                    [&successes] { ++successes; });
        QVERIFY(w->isOpen());
        QCOMPARE(w->title(), u"Modify Order #7 — NIFTY DEC"_s);
        QCOMPARE(w->subtitle(), u"NIFTY26DECFUT · BUY · NRML · LIMIT"_s);
        QCOMPARE(w->okButton()->text(), u"Modify Order"_s);
        QCOMPARE(w->dialogWidth(), 400);
        QTest::mouseClick(w->findChild<QToolButton *>(u"modifyQuantityPlus"_s), Qt::LeftButton);
        QVERIFY(w->submit());
        QTRY_COMPARE(successes, 1);
        QTRY_VERIFY(w.isNull()); // closed and deleted
        const QList<LoopbackRequest> sent = m_rig->requestsTo(path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("PUT"));
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(),
                 json(R"({"quantity":100,"type":"LIMIT","price":101.25})").toObject());
    }

    void failureKeepsTheEntries_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("server message") << 400 << envelope(QJsonValue(), false, "Order is no longer open")
                                        << u"Order is no longer open"_s;
        QTest::newRow("2xx not successful") << 200 << envelope(QJsonValue(), false) << u"Modify failed"_s;
        QTest::newRow("no text") << 500 << QByteArray() << u"Request failed with status code 500"_s;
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
        ModifyOrderWindow w(
            &host, *m_rig->rest, *m_rig->store, order(u"LIMIT"_s, 75, 50, 101.25), ModifyOrderModel::Endpoint::Client,
            [&successes] { ++successes; }, 0);
        w.setOpen(true);
        auto *price = w.findChild<QLineEdit *>(u"modifyPrice"_s);
        price->selectAll();
        QTest::keyClicks(price, u"99.5"_s);
        QSignalSpy failed(&w.model(), &ModifyOrderModel::failed);
        QVERIFY(w.submit());
        QVERIFY(w.isOkBusy());
        QVERIFY(!w.submit()); // busy: one change at a time
        QVERIFY(failed.wait(10000));
        auto *box = w.findChild<ResultBox *>(u"modifyError"_s);
        QCOMPARE(box->text(), error);
        QVERIFY(box->isVisible());
        QVERIFY(box->isShaking());
        QVERIFY(w.isOpen());
        QVERIFY(!w.isOkBusy());
        QCOMPARE(successes, 0);
        QCOMPARE(price->text(), u"99.5"_s);
        QCOMPARE(m_rig->requestsTo("/trader/orders/7").size(), 1);
    }

    void quoteStrip()
    {
        m_rig->quote(tick(13001, u"NIFTY26DECFUT"_s, 26161.9, 0, 26163.25, -0.2));
        QWidget host;
        host.resize(1000, 700);
        host.show();
        ModifyOrderWindow w(&host, *m_rig->rest, *m_rig->store, order(u"MARKET"_s, 75, 75, 0, u"SELL"_s),
                            ModifyOrderModel::Endpoint::Staff, {}, 0);
        w.setOpen(true);
        auto *bid = w.findChild<QuoteCell *>(u"modifyBid"_s);
        auto *ltp = w.findChild<QuoteCell *>(u"modifyLtp"_s);
        auto *ask = w.findChild<QuoteCell *>(u"modifyAsk"_s);
        QCOMPARE(bid->value(), u"26,161.90"_s); // no bid: the last price
        QCOMPARE(ltp->value(), u"26,161.90"_s);
        QCOMPARE(ask->value(), u"26,163.25"_s);
        QVERIFY(bid->isHighlighted()); // a SELL order looks at the bid
        QVERIFY(!ask->isHighlighted());

        // Market: no price field, no "Copy LTP".
        QVERIFY(w.findChild<QLineEdit *>(u"modifyAtBest"_s)->isVisible());
        QCOMPARE(w.findChild<QLabel *>(u"modifyPriceLabel"_s)->text(), u"Market Execution"_s);
        QVERIFY(!w.findChild<KitButton *>(u"modifyCopyLtp"_s)->isVisible());

        QTest::mouseClick(w.findChild<QPushButton *>(u"modifyTypeLIMIT"_s), Qt::LeftButton);
        QCOMPARE(w.model().type(), u"LIMIT"_s);
        auto *copy = w.findChild<KitButton *>(u"modifyCopyLtp"_s);
        QVERIFY(copy->isVisible());
        QTest::mouseClick(ask, Qt::LeftButton);
        QCOMPARE(w.findChild<QLineEdit *>(u"modifyPrice"_s)->text(), u"26163.25"_s);
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(w.model().priceText(), u"26161.90"_s);

        // A newer quote reaches the strip; without a token the symbol finds it.
        m_rig->quote(tick(13001, u"NIFTY26DECFUT"_s, 26170, 26169.5, 26170.5, 0.1));
        QCOMPARE(bid->value(), u"26,169.50"_s);
        Order byName = order(u"LIMIT"_s, 75, 75);
        byName.instrumentToken = 0;
        auto m = model(byName);
        QCOMPARE(m->bidOrLast(), 26169.5);
    }

    void screenshot()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEX_SCREENSHOTS"))
            QSKIP("QUORVEX_SCREENSHOTS is not set");
        m_rig->quote(tick(13001, u"NIFTY26DECFUT"_s, 26161.9, 26160.5, 26163.25, 0.42));
        m_rig->answerRaw("/trader/orders/7", envelope(QJsonValue(), false, "Price is outside the daily band"), 400);
        QWidget host;
        host.setObjectName(u"shotHost"_s);
        host.setStyleSheet(u"#shotHost { background: %1; }"_s.arg(Theme::face().name()));
        host.resize(900, 620);
        host.show();
        ModifyOrderWindow w(&host, *m_rig->rest, *m_rig->store, order(u"LIMIT"_s, 75, 75, 26150.5),
                            ModifyOrderModel::Endpoint::Client, {}, 0);
        w.setOpen(true);
        QTRY_VERIFY(w.isSettled());
        OrderRig::screenshot(&w, u"modifyorder"_s);
        QVERIFY(w.submit());
        QTRY_VERIFY(!w.model().errorText().isEmpty());
        QTRY_VERIFY(!w.findChild<ResultBox *>(u"modifyError"_s)->isShaking());
        OrderRig::screenshot(&w, u"modifyorder-error"_s);
        OrderRig::screenshot(&host, u"modifyorder-in-window"_s);
    }
};

QTEST_MAIN(TestModifyOrder)
#include "tst_modifyorder.moc"
