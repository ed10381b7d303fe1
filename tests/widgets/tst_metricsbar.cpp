// The account metrics bar: its figures from the account summary and the positions, their en-US texts, colours,
// the loading line and the clock. The trading data store is fed directly (risk and position messages, quote
// batches) or loads from a loopback server.

#include "app/metrics/accountfigures.h"
#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "trading/metrics/accountmetricsbar.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "envelope.h"
#include "fixedclock.h"
#include "loopbackserver.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Text that fails to parse yields an empty object, not an error, so a typo in a literal shows up
// only as missing figures in the test that feeds it.
QJsonValue json(const char *text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// With no positions the bar shows equity 100000 + 5000 + 250 = 105,250, free margin 105,250 -
// 20,000 - 1,000 = 84,250 and level 105,250 / 20,000 = 526.25%.
const char *kRisk = R"({"balance":100000,"creditBalance":5000,"usedMargin":20000,"blockedMargin":1000,
                        "unrealizedPnL":250})";
// Long 10 @ 100 and short 5 @ 200 (no last prices of their own).
const char *kPositions = R"([{"id":1,"symbol":"RELIANCE","instrumentToken":256001,"netQuantity":10,
                              "averagePrice":100},
                             {"id":2,"symbol":"TCS","instrumentToken":257285,"netQuantity":-5,
                              "averagePrice":200}])";

// Sets only the token and the three prices; the other fields of the tick keep their defaults.
Tick quote(qint64 token, double ltp, double bid, double ask)
{
    Tick t;
    t.token = token;
    t.ltp = ltp;
    t.bid = bid;
    t.ask = ask;
    return t;
}

} // namespace

// Each test gets a newly built chain of server, REST client, live channel, quote book, account
// list and store from init(), then drives the store and reads the bar or its model. figures() is
// the exception: it checks the arithmetic and the texts directly, without store or widget.
class TestMetricsBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    // Answers by request path. The server's handler looks them up when a request arrives, so a
    // test can insert its own after init() has run.
    QHash<QByteArray, LoopbackResponse> m_answers;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TestSettings> m_settings;
    // Single-digit hour, minute and second make the expected text prove the zero padding. init()
    // does not reset this clock, so the time that clockTicks() sets stays in force for the tests
    // that run after it.
    FixedClock m_clock{QDateTime(QDate(2026, 3, 5), QTime(9, 4, 7))};
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_quotes;
    std::unique_ptr<AccountList> m_accounts;
    std::unique_ptr<TradingStore> m_store;

    // The order is that of model.items(): balance, floating P&L, credit, used margin, blocked
    // margin, free margin, equity, margin level. The expected lists rely on it, and the clock is
    // not among them.
    QStringList values(const AccountMetricsModel &model) const
    {
        QStringList out;
        for (const AccountMetricsModel::Item &item : model.items())
            out.append(item.value);
        return out;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_answers.clear();
        m_server = std::make_unique<LoopbackServer>();
        // A path without an entry still gets a 200 with an empty object, so a load succeeds even
        // where a test has prepared nothing for it.
        m_server->setHandler([this](const LoopbackRequest &r) {
            return m_answers.value(r.path(), LoopbackResponse{200, envelope(QJsonObject{})});
        });
        m_network = std::make_unique<QNetworkAccessManager>();
        m_settings = std::make_unique<TestSettings>();
        // Taken from the new server in each test and copied into the callback below, so the client
        // always calls the server that is currently running.
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        m_rest = std::make_unique<RestClient>(
            *m_network, [base] { return base; }, [] { return QStringLiteral("token"); }, [] {});
        // No test waits for a real connection: figuresDimmedWhileTheChannelIsDown() emits this
        // object's signals itself.
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        User dealer;
        dealer.id = QJsonValue(3);
        dealer.username = QStringLiteral("dealer1");
        dealer.role = QStringLiteral("ROLE_DEALER");
        m_quotes = std::make_unique<QuoteBook>(*m_rest, *m_live);
        m_accounts = std::make_unique<AccountList>(*m_rest);
        // Built last because it takes all the objects above. The user callback holds its own copy
        // of the dealer, which is a local of init().
        m_store = std::make_unique<TradingStore>(
            *m_rest, *m_live, *m_quotes, *m_accounts, **m_settings, m_clock,
            [dealer] { return std::optional<User>(dealer); }, 20);
    }

    // Tears down in reverse order of construction, so that the store goes before the objects it
    // was built from. The network manager and the settings stay until the next init() replaces
    // them, by which time the client and the store are gone.
    void cleanup()
    {
        m_store.reset();
        m_accounts.reset();
        m_quotes.reset();
        m_live.reset();
        m_rest.reset();
        m_server.reset();
    }

    // The texts follow the order of the list in figures(). In the rows, equity is balance + credit
    // + floating P&L, free margin is equity less used and blocked margin, and the level is equity
    // / used margin in percent.
    void figures_data()
    {
        QTest::addColumn<bool>("hasSummary");
        QTest::addColumn<QList<double>>("summary"); // balance, credit, totalPnl, usedMargin, blockedMargin
        QTest::addColumn<bool>("hasPositions");
        QTest::addColumn<double>("positionsPnl");
        QTest::addColumn<QStringList>("texts");

        // The summary list may be empty here because figures() does not index it when hasSummary
        // is false.
        QTest::newRow("no summary: zeros")
            << false << QList<double>{} << false << 0.0
            << QStringList{"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00%"};
        QTest::newRow("no positions: the server's floating P&L")
            << true << QList<double>{100000, 5000, 250, 20000, 1000} << false << 0.0
            << QStringList{"100,000.00", "250.00",    "5,000.00",   "20,000.00",
                           "1,000.00",   "84,250.00", "105,250.00", "526.25%"};
        // The server's 250 gives way to the positions' figure: 105,000 - 1,234.567 = 103,765.433,
        // less 21,000 leaves 82,765.433, and 103,765.433 / 20,000 gives 518.83%. Rounding happens
        // only in the texts.
        QTest::newRow("positions: valued at the quotes")
            << true << QList<double>{100000, 5000, 250, 20000, 1000} << true << -1234.567
            << QStringList{"100,000.00", "-1,234.57", "5,000.00",   "20,000.00",
                           "1,000.00",   "82,765.43", "103,765.43", "518.83%"};
        // A positions value of 0 is still a value: the 999 must not come back as a fallback when
        // positions exist but cannot be priced.
        QTest::newRow("positions without prices: 0, not the server's figure")
            << true << QList<double>{100000, 0, 999, 0, 0} << true << 0.0
            << QStringList{"100,000.00", "0.00", "0.00", "0.00", "0.00", "100,000.00", "100,000.00", "0.00%"};
        // There is nothing to divide by, so the level is a plain zero. Blocked margin still lowers
        // the free margin: 5,000 - 700 = 4,300.
        QTest::newRow("used margin 0: level 0.00%")
            << true << QList<double>{5000, 0, 0, 0, 700} << false << 0.0
            << QStringList{"5,000.00", "0.00", "0.00", "0.00", "700.00", "4,300.00", "5,000.00", "0.00%"};
        // Equity is -5000 + 1000 + 200 = -3,800. Dividing by the used 500 would give -760%, but
        // the level stops at zero, while free margin and equity keep their minus.
        QTest::newRow("negative equity: level 0.00%")
            << true << QList<double>{-5000, 1000, 0, 500, 0} << true << 200.0
            << QStringList{"-5,000.00", "200.00", "1,000.00", "500.00", "0.00", "-4,300.00", "-3,800.00", "0.00%"};
        QTest::newRow("millions, en-US grouping")
            << true << QList<double>{1234567.891, 0, 0, 1000000, 0} << false << 0.0
            << QStringList{"1,234,567.89", "0.00",       "0.00",         "1,000,000.00",
                           "0.00",         "234,567.89", "1,234,567.89", "123.46%"};
        // Plain formatting of -0.004 to two decimals would give "-0.00". Equity is 9.996 and shows
        // as 10.00.
        QTest::newRow("tiny loss rounds to zero without a minus")
            << true << QList<double>{10, 0, 0, 0, 0} << true << -0.004
            << QStringList{"10.00", "0.00", "0.00", "0.00", "0.00", "10.00", "10.00", "0.00%"};
    }

    void figures()
    {
        QFETCH(bool, hasSummary);
        QFETCH(QList<double>, summary);
        QFETCH(bool, hasPositions);
        QFETCH(double, positionsPnl);
        QFETCH(QStringList, texts);
        std::optional<AccountSummary> s;
        // Without a summary the optional stays empty, which is a different input from a summary
        // full of zeros.
        if (hasSummary)
            s = AccountSummary::compute(summary[0], summary[1], summary[2], summary[3], summary[4]);
        const AccountFigures f = AccountFigures::compute(s, hasPositions, positionsPnl);
        const QStringList shown{
            AccountFigures::amountText(f.balance),       AccountFigures::amountText(f.floatingPnl),
            AccountFigures::amountText(f.credit),        AccountFigures::amountText(f.usedMargin),
            AccountFigures::amountText(f.blockedMargin), AccountFigures::amountText(f.freeMargin),
            AccountFigures::amountText(f.equity),        AccountFigures::marginLevelText(f.marginLevel)};
        QCOMPARE(shown, texts);
    }

    void barFollowsTheStore()
    {
        AccountMetricsBar bar(*m_store, m_clock);
        bar.resize(1300, AccountMetricsBar::kHeight);
        // Before any message the bar shows zeros for every figure, together with the clock, and
        // not the loading line.
        QCOMPARE(bar.text(),
                 QStringLiteral(
                     "BALANCE: 0.00 | FLOATING P&L: 0.00 | CREDIT: 0.00 | USED MARGIN: 0.00 | BLOCKED MARGIN: 0.00 | "
                     "FREE MARGIN: 0.00 | EQUITY: 0.00 | MARGIN LVL%: 0.00% | 2026-03-05 09:04:07 |"));

        m_store->handleRiskMessage(json(kRisk));
        QCOMPARE(values(bar.model()),
                 (QStringList{"100,000.00", "250.00", "5,000.00", "20,000.00", "1,000.00", "84,250.00", "105,250.00",
                              "526.25%"}));

        // Positions without any price add nothing; the server's 250 no longer counts.
        m_store->handlePositionsMessage(json(kPositions));
        // Compared as a number and not as text, so a small remainder that would round to 0.00 also
        // fails.
        QCOMPARE(bar.model().figures().floatingPnl, 0.0);

        // Long exits at the bid, short at the ask: (104 - 100) x 10 + (200 - 203) x 5 = 25.
        QSignalSpy changed(&bar.model(), &AccountMetricsModel::figuresChanged);
        // Both quotes travel in one batch and must cause one signal, not one per tick. The last
        // prices would give 50 - 10 = 40, so the 25 below shows that bid and ask are used.
        m_store->updateTicks({{256001, quote(256001, 105, 104, 106)}, {257285, quote(257285, 202, 201, 203)}});
        QCOMPARE(changed.count(), 1);
        // Equity is 105,025, and 105,025 / 20,000 = 525.125%, shown as 525.13%.
        QCOMPARE(values(bar.model()),
                 (QStringList{"100,000.00", "25.00", "5,000.00", "20,000.00", "1,000.00", "84,025.00", "105,025.00",
                              "525.13%"}));
        QCOMPARE(bar.valueColour(AccountMetricsModel::Figure::FloatingPnl), Theme::profit());

        // The same figures again change nothing.
        m_store->updateTicks({{256001, quote(256001, 105, 104, 106)}});
        QCOMPARE(changed.count(), 1);
    }

    void figuresDimmedWhileTheChannelIsDown()
    {
        AccountMetricsBar bar(*m_store, m_clock);
        bar.resize(1300, AccountMetricsBar::kHeight);
        m_store->handleRiskMessage(json(kRisk));
        using Figure = AccountMetricsModel::Figure;
        // No positions exist in this test, so the colour comes from the server's 250.
        QCOMPARE(bar.valueColour(Figure::FloatingPnl), Theme::profit());
        QSignalSpy dimmed(&bar.model(), &AccountMetricsModel::dimmedChanged);

        // Emitted on the channel itself; the store and the model must pass it on before the next
        // line, as nothing here runs the event loop.
        Q_EMIT m_live->wsDisconnected();
        QCOMPARE(dimmed.count(), 1);
        QVERIFY(bar.model().figuresDimmed());
        for (const Figure figure : {Figure::Balance, Figure::FloatingPnl, Figure::Equity, Figure::MarginLevel})
            QCOMPARE(bar.valueColour(figure), Theme::textDisabled());
        // The figures themselves stay as they were: only their ink tells they are not live.
        QCOMPARE(values(bar.model()).first(), QStringLiteral("100,000.00"));

        // The colour comes back with the connection alone, without new risk or position data.
        Q_EMIT m_live->wsConnected();
        QCOMPARE(dimmed.count(), 2);
        QCOMPARE(bar.valueColour(Figure::FloatingPnl), Theme::profit());
    }

    void negativeEquityTurnsTheStripRed()
    {
        AccountMetricsBar bar(*m_store, m_clock);
        bar.resize(1300, AccountMetricsBar::kHeight);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // With no data the equity is 0, and zero counts as the good side: only a negative equity
        // turns the strip.
        QCOMPARE(bar.stripColour(), Theme::profit());

        // Balance plus credit is negative while the positions gain: P&L green, equity and strip red.
        m_store->handleRiskMessage(json(R"({"balance":-5000,"creditBalance":1000,"usedMargin":500})"));
        m_store->handlePositionsMessage(json(kPositions));
        // Only the long position gets a price: (120 - 100) x 10 = 200, and the short one adds
        // nothing. Equity is then -5000 + 1000 + 200 = -3,800.
        m_store->updateTicks({{256001, quote(256001, 120, 120, 121)}});
        QCOMPARE(bar.model().figures().floatingPnl, 200.0);
        QCOMPARE(bar.valueColour(AccountMetricsModel::Figure::FloatingPnl), Theme::profit());
        // The target changes at once, whereas the painted colour reaches it over time, hence the
        // retrying comparison further down.
        QCOMPARE(bar.stripTarget(), Theme::loss());
        QVERIFY(bar.valueColour(AccountMetricsModel::Figure::Equity).red() >
                bar.valueColour(AccountMetricsModel::Figure::Equity).green());
        QTRY_COMPARE(bar.stripColour(), Theme::loss());

        // The positions keep their 200, so equity is 5000 + 1000 + 200 = 6,200 and the strip must
        // find its way back.
        m_store->handleRiskMessage(json(R"({"balance":5000,"creditBalance":1000,"usedMargin":500})"));
        QCOMPARE(bar.stripTarget(), Theme::profit());
        QTRY_COMPARE(bar.stripColour(), Theme::profit());
    }

    void showsOnlyTheLoadingLineWhileLoading()
    {
        m_answers.insert("/api/risk/client/7", LoopbackResponse{200, envelope(json(kRisk)), 150});
        m_answers.insert("/api/positions/client/7", LoopbackResponse{200, envelope(json("[]")), 150});
        m_answers.insert("/api/orders/client/7", LoopbackResponse{200, envelope(json("[]")), 150});
        AccountMetricsBar bar(*m_store, m_clock);
        // The id "client-7" has to end up as the 7 in the paths above. Otherwise the default empty
        // answers would be served and the balance checked at the end would not appear.
        m_store->setSelectedClient(QJsonValue(QStringLiteral("client-7")), QStringLiteral("Seven"));
        // Checked before the event loop runs again, so no answer can have been delivered yet.
        QVERIFY(m_store->loading());
        QVERIFY(bar.model().loading());
        QCOMPARE(bar.text(), QStringLiteral("Updating account metrics..."));
        QTRY_VERIFY(!bar.model().loading());
        // The positions answer is an empty list, so the floating P&L is the server's 250.
        QVERIFY(bar.text().startsWith(QStringLiteral("BALANCE: 100,000.00 | FLOATING P&L: 250.00 |")));
    }

    void clockTicks()
    {
        AccountMetricsBar bar(*m_store, m_clock, nullptr, 10);
        QCOMPARE(bar.model().clockText(), QStringLiteral("2026-03-05 09:04:07"));
        // Only the clock moves, with no store message, so the bar has to read the time again by
        // itself.
        m_clock.at = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 9));
        QTRY_COMPARE(bar.model().clockText(), QStringLiteral("2026-12-31 23:59:09"));
        QVERIFY(bar.text().endsWith(QStringLiteral("| 2026-12-31 23:59:09 |")));
    }

    void everyFigureFitsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("default window, 1280") << 1280;
        QTest::newRow("1024") << 1024;
        QTest::newRow("smallest window, 900") << 900;
        // Widget widths are in logical pixels: a 1280 pixel screen at scale 2 leaves 640 of them.
        QTest::newRow("1280 at scale 2") << 640;
        QTest::newRow("1024 at scale 2") << 512;
    }

    void everyFigureFitsTheWidth()
    {
        QFETCH(int, width);
        // Hosted at the foot of a window of that width, as the workspace hosts it.
        QWidget window;
        auto *lay = new QVBoxLayout(&window);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        // The stretch takes the spare height, so the bar gets just the height it asks for, which
        // depends on its number of rows.
        lay->addStretch(1);
        auto *bar = new AccountMetricsBar(*m_store, m_clock, &window);
        lay->addWidget(bar);
        window.resize(width, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Wide figures: eight digits, a loss, a four-digit level.
        m_store->handleRiskMessage(json(R"({"balance":12345678.9,"creditBalance":-500000,"usedMargin":2345.5,
                                            "blockedMargin":123456.78})"));
        m_store->handlePositionsMessage(json(kPositions));
        // The long position loses (1.5 - 100) x 10 = -985 and the short one (200 - 9999.5) x 5 =
        // -48,997.5, together -49,982.50.
        m_store->updateTicks({{256001, quote(256001, 1.5, 1.5, 1.6)}, {257285, quote(257285, 9999, 9999, 9999.5)}});
        QCoreApplication::sendPostedEvents(); // pending layouts
        // A minimum width larger than the window would show up here, before the rectangles are
        // judged against the bar.
        QCOMPARE(bar->width(), width);

        const QList<AccountMetricsBar::Shown> shown = bar->shown();
        QStringList texts;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const AccountMetricsBar::Shown &a = shown.at(i);
            texts.append(a.text);
            const QString what = QStringLiteral("'%1' at %2,%3 %4x%5 in a bar of %6x%7")
                                     .arg(a.text)
                                     .arg(a.rect.x())
                                     .arg(a.rect.y())
                                     .arg(a.rect.width())
                                     .arg(a.rect.height())
                                     .arg(bar->width())
                                     .arg(bar->height());
            QVERIFY2(bar->rect().contains(a.rect), qPrintable(what));
            const QFontMetrics fm(a.font);
            if (a.text != QStringLiteral("|")) { // separators are drawn as lines
                QVERIFY2(fm.horizontalAdvance(a.text) <= a.rect.width(), qPrintable(what));
                QVERIFY2(fm.height() <= a.rect.height(), qPrintable(what));
            }
            // Starting at i + 1 compares each pair once and never an entry with itself.
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!a.rect.intersects(shown.at(j).rect),
                         qPrintable(what + QStringLiteral(" overlaps '") + shown.at(j).text));
        }
        // Looks for the full value among the drawn texts, so a shortened or elided figure fails
        // even though it would fit its rectangle.
        for (const AccountMetricsModel::Item &item : bar->model().items())
            QVERIFY2(texts.contains(item.value), qPrintable(item.value));
        const QString clock = bar->model().clockText();
        QVERIFY(texts.contains(clock) || texts.contains(clock.right(8))); // the date may be left to the tooltip
        // Eight figures and the clock make nine separators on one row. Each further row loses one,
        // so two rows have eight.
        QCOMPARE(texts.count(QStringLiteral("|")),
                 9 - (bar->rows() - 1)); // one after each figure and the clock, none at a row's end
        // The strip is counted once however many rows there are, so a single row comes to exactly
        // kHeight.
        QCOMPARE(bar->height(),
                 AccountMetricsBar::kStrip + bar->rows() * (AccountMetricsBar::kHeight - AccountMetricsBar::kStrip));
        if (width >= 1280)
            QCOMPARE(bar->rows(), 1);
        // The words stay whole whatever is drawn.
        QVERIFY(bar->text().startsWith(QStringLiteral("BALANCE: 12,345,678.90 | FLOATING P&L: ")));
    }

    void screenshot()
    {
        const QString folder = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("QUORVEX_SCREENSHOTS is not set");
        QDir().mkpath(folder);
        AccountMetricsBar bar(*m_store, m_clock);
        bar.resize(1300, AccountMetricsBar::kHeight);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        m_store->handleRiskMessage(json(R"({"balance":1245830.5,"creditBalance":50000,"usedMargin":312400,
                                            "blockedMargin":18250})"));
        m_store->handlePositionsMessage(json(kPositions));
        // The long position gains (131.35 - 100) x 10 = 313.50 and the short one (200 - 188.25) x
        // 5 = 58.75, so the picture shows 372.25.
        m_store->updateTicks(
            {{256001, quote(256001, 131.4, 131.35, 131.45)}, {257285, quote(257285, 188.2, 188.15, 188.25)}});
        // Waits until the strip has reached its colour, so the picture does not catch it halfway.
        QTRY_COMPARE(bar.stripColour(), Theme::profit());
        QVERIFY(bar.grab().save(folder + QStringLiteral("/metricsbar_gain.png")));

        m_store->handleRiskMessage(json(R"({"balance":-82000,"creditBalance":10000,"usedMargin":45000})"));
        QTRY_COMPARE(bar.stripColour(), Theme::loss());
        QVERIFY(bar.grab().save(folder + QStringLiteral("/metricsbar_negative_equity.png")));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below for the
// Q_OBJECT code to be built.
QTEST_MAIN(TestMetricsBar)
#include "tst_metricsbar.moc"
