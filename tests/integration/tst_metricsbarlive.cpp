// The account metrics bar of a signed-in client against the demo broker: its figures follow the live quotes of
// the client's positions through the trading data store. Also draws the foot of the workspace (metrics bar over
// the news ticker with the broker's notifications) for a look.

#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "core/clock.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "screens/ticker/newsticker.h"
#include "screens/ticker/newstickerbar.h"
#include "trading/metrics/accountmetricsbar.h"

#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Runs one client session against a broker process started for the test and checks the metrics bar
// against the store that feeds it. The session is built by hand, each object before the ones that
// take it: REST client, sign-in, live channel, quotes, accounts, store, then the widgets. Signing
// in comes before the channel connects and the store initialises, since requests and channel both
// read their token from the settings. Once the figures have changed three times, the bar's model
// and text are compared with the store's own balance and floating result.
constexpr int kWaitMs = 20000;

// Absolute tolerance for sums of doubles: 100.0000001 matches 100, while a difference of 0.01 does
// not. A NaN on either side makes the comparison false, so it fails the check as well.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

} // namespace

class TestMetricsBarLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    std::unique_ptr<TestSettings> m_settings;

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("100")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_settings = std::make_unique<TestSettings>();
    }

    // reset() on an empty pointer does nothing, so this also copes with an init() that stopped
    // before the settings were made.
    void cleanup()
    {
        m_settings.reset();
        m_broker.reset();
    }

    void clientBarFollowsLiveQuotes()
    {
        const QString apiUrl = m_broker->apiUrl(1);
        TestSettings &settings = *m_settings;
        QNetworkAccessManager network;
        RecordingSounds sounds;
        Clock clock;
        // The token is handed over as a function, not a value, because none exists until the login
        // further down. Requests sent after it can then read the new token.
        RestClient rest(
            network, [apiUrl] { return apiUrl; }, [&settings] { return settings->readToken(); }, [] {});
        AuthStore auth(rest, *settings);
        auth.initialize();
        LiveChannel live([apiUrl] { return apiUrl; }, [] { return QStringLiteral("Quorvex Demo"); },
                         [&settings] { return settings->readToken(); });
        QuoteBook quotes(rest, live);
        AccountList accounts(rest);
        TradingStore store(
            rest, live, quotes, accounts, *settings, clock, [&auth] { return auth.user(); }, 150);

        // The foot of the workspace: metrics bar above the ticker strip.
        QWidget foot;
        foot.resize(1300, AccountMetricsBar::kHeight + NewsTickerBar::kHeight);
        auto *layout = new QVBoxLayout(&foot);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new AccountMetricsBar(store, clock, &foot);
        NewsTicker ticker(rest, sounds);
        layout->addWidget(bar);
        layout->addWidget(new NewsTickerBar(ticker, &foot));
        foot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&foot));
        QCOMPARE(bar->model().figures(), AccountFigures{}); // nobody selected: zeros

        // Stays empty until the login callback runs, which keeps "no answer yet" apart from a
        // refused login: the wait ends on either answer and the next check fails on false.
        std::optional<bool> signedIn;
        auth.login(QStringLiteral("client1"), QStringLiteral("Client@123"), QJsonValue(1), false,
                   [&](bool ok) { signedIn = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(signedIn.has_value(), kWaitMs);
        QVERIFY(*signedIn);
        live.connect();
        store.initializeClient();
        // All three conditions matter below: the balance is dereferenced, and without positions no
        // quote could move the figures.
        QTRY_VERIFY_WITH_TIMEOUT(!store.loading() && !store.positions().isEmpty() && store.balance(), kWaitMs);

        // Each quote batch moves the floating P&L; the bar shows the positions valued at the stored quotes.
        AccountMetricsModel &model = bar->model();
        // The spy starts after loading has finished, so changes made during sign-in and the first
        // load are not counted.
        QSignalSpy changed(&model, &AccountMetricsModel::figuresChanged);
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 3, kWaitMs);
        // Both values are copies, and no event loop runs between here and the checks, so a new
        // tick cannot slip between the model's figures and the store's.
        const AccountFigures f = model.figures();
        const AccountSummary s = *store.balance();
        QVERIFY(near(f.floatingPnl, store.positionsPnl()));
        QVERIFY(near(f.balance, s.balance));
        QVERIFY(near(f.credit, s.credit));
        QVERIFY(near(f.usedMargin, s.usedMargin));
        QVERIFY(near(f.equity, s.balance + s.credit + f.floatingPnl));
        // With a balance of 100000, credit of 5000 and a floating loss of 2000, equity is 103000;
        // used margin of 20000 and blocked margin of 1000 then leave 82000 free.
        QVERIFY(near(f.freeMargin, f.equity - s.usedMargin - s.blockedMargin));
        // The separator after the amount pins its end, so a longer number that merely begins with
        // the expected digits does not match.
        QVERIFY(bar->text().contains(QStringLiteral("FLOATING P&L: ") + AccountFigures::amountText(f.floatingPnl) +
                                     QStringLiteral(" |")));
        QVERIFY(bar->text().contains(QStringLiteral("EQUITY: ") + AccountFigures::amountText(f.equity) +
                                     QStringLiteral(" |")));

        const QString folder = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        // The wait for news sits inside this branch, so a run without the variable does not depend
        // on the ticker having content.
        if (!folder.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(!ticker.isEmpty(), kWaitMs);
            QTRY_VERIFY(foot.findChild<NewsTickerBar *>()->isVisible());
            QDir().mkpath(folder);
            QVERIFY(foot.grab().save(folder + QStringLiteral("/metricsbar_live.png")));
        }
    }
};

QTEST_MAIN(TestMetricsBarLive)
#include "tst_metricsbarlive.moc"
