// The manual position window against the demo broker: the admin books a position for client1 through the
// window (account preselected, instrument searched, price from the quotes) and the position reaches the
// trading data store live. With QUORVEX_SCREENSHOTS naming a folder the window is saved there.

#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/workspacewindows.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "trading/manualposition/manualpositionwindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/suggestionlist.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Upper limit for waits that depend on the broker. The waits poll and go on as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int kWaitMs = 20000;

/// One signed-in staff run: REST client, sign-in, live channel and the trading data store.
struct Run : SignedInRun
{
    explicit Run(DemoBrokerProcess &broker)
        : SignedInRun(broker)
    {
    }

    // Searches the store for an exact symbol and returns a copy of the first match, or nothing.
    // The copy does not follow later updates, so a test that waits for a change has to call this
    // again.
    std::optional<Position> position(const QString &symbol) const
    {
        for (const Position &p : store->positions()) {
            if (p.symbol == symbol)
                return p;
        }
        return std::nullopt;
    }
};

void saveShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Let pending layout passes run, as the event loop would before the next paint.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    w->grab().save(dir + u'/' + name);
}

} // namespace

// Both tests share one broker process but sign in with a Run of their own. What the first test
// books therefore stays on the server for the second, which does not depend on the position list.
class TestManualPositionLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

private Q_SLOTS:
    void initTestCase()
    {
        // The theme is applied before the tests create their widgets, so these are styled from the
        // start.
        Theme::apply(*qApp);
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("100")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }

    void cleanupTestCase() { m_broker.reset(); }

    void adminBooksAPositionForClient1()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        // The store's selected client is what the window preselects, so it has to be set before
        // the window is opened.
        run.store->setSelectedClient(QJsonValue(101), QStringLiteral("client1"));
        // Waiting for the four positions client1 starts with makes sure that the absence check
        // below looks at a loaded list and not at an empty one.
        QTRY_VERIFY_WITH_TIMEOUT(!run.store->loading() && run.store->positions().size() == 4, kWaitMs);
        // Without this check the wait for the position at the end could be satisfied by one that
        // was there before.
        QVERIFY(!run.position(QStringLiteral("BANKNIFTY26DECFUT")));

        QWidget host;
        host.resize(1200, 760);
        host.show();
        host.activateWindow();
        // Keyboard focus is given at once only inside an active window, and the steps below set
        // the focus and type.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        WorkspaceWindows windows;
        // The permission callback holds a reference to the run, which is declared earlier and so
        // outlives the window.
        ManualPositionWindow window(
            &host, windows, *run.rest, *run.store, *run.accounts, run.sounds, run.clock,
            [&run](const QString &code) { return run.auth->hasPermission(code); }, ManualPositionTimings{300, 250}, 0);
        // The window is opened through the shared window state, the same object that later tells
        // whether it has closed.
        windows.openManualPosition();
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("accountField"))->text(), QStringLiteral("client1"));
        // The client id was selected as the number 101, while the form holds it as text.
        QCOMPARE(window.form().accountId(), QStringLiteral("101"));

        // The instrument is searched and chosen with the keyboard; its quote fills the empty price.
        auto *instrument = window.findChild<QLineEdit *>(QStringLiteral("instrumentField"));
        instrument->setFocus();
        // Typed in lower case on purpose: the result is still found under its upper-case symbol.
        QTest::keyClicks(instrument, QStringLiteral("banknifty26decfut"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.form().instrumentResults().isEmpty(), kWaitMs);
        QVERIFY(window.findChild<SuggestionList *>(QStringLiteral("instrumentList"))->isVisible());
        saveShot(&window, QStringLiteral("manual-position-search.png"));
        QTest::keyClick(instrument, Qt::Key_Return);
        // No wait is needed, because Return applies the choice at once. The check also guards the
        // dereference on the next line.
        QVERIFY(window.form().instrument());
        QCOMPARE(window.form().instrument()->tradingsymbol, QStringLiteral("BANKNIFTY26DECFUT"));
        // The form gets its price only when a quote has arrived. The spin box is checked
        // separately because it must show what the form holds.
        QTRY_VERIFY_WITH_TIMEOUT(window.form().price() > 0, kWaitMs);
        QTRY_VERIFY(window.findChild<QDoubleSpinBox *>(QStringLiteral("priceField"))->value() > 0);

        auto *amount = window.findChild<QDoubleSpinBox *>(QStringLiteral("amountField"));
        amount->setFocus();
        // Selecting the old value makes the typed digit replace it instead of being inserted
        // beside it.
        amount->selectAll();
        // The amount counts lots, not units, so this 2 is multiplied by the lot size on its way to
        // the position's quantity.
        QTest::keyClicks(amount, QStringLiteral("2"));
        QCOMPARE(window.form().amount(), 2.0);
        // The sell side is what gives the final quantity its minus sign.
        window.findChild<QPushButton *>(QStringLiteral("sellChoice"))->click();
        auto *comment = window.findChild<QLineEdit *>(QStringLiteral("commentField"));
        QTest::keyClicks(comment, QStringLiteral("Phone order confirmed by client"));
        saveShot(&window, QStringLiteral("manual-position.png"));

        // Enter in the comment executes.
        QTest::keyClick(comment, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel *>(QStringLiteral("successBox"))->text(),
                                  QStringLiteral("MANUAL POSITION CREATED SUCCESSFULLY"), kWaitMs);
        saveShot(&window, QStringLiteral("manual-position-success.png"));
        // Nobody closes the window here: after showing the success text it has to close by itself,
        // and the text must be gone so that the next opening starts without it.
        QTRY_VERIFY_WITH_TIMEOUT(!windows.isManualPositionOpen(), kWaitMs);
        QVERIFY(window.form().successText().isEmpty());

        // Two lots of 35 arrive as a short position on the active client's live topic.
        QTRY_VERIFY_WITH_TIMEOUT(run.position(QStringLiteral("BANKNIFTY26DECFUT")).has_value(), kWaitMs);
        QCOMPARE(run.position(QStringLiteral("BANKNIFTY26DECFUT"))->netQuantity, -70.0);

        // A second look that does not go through the window or the store: a separate login asks
        // the broker for its own list, so the position is known to be held on the server.
        const QString adminToken = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        const QJsonArray rows =
            m_broker->api("GET", QStringLiteral("/positions/client/101"), QJsonValue(QJsonValue::Undefined), adminToken)
                .data()
                .toArray();
        QVERIFY(std::any_of(rows.begin(), rows.end(), [](const QJsonValue &p) {
            return p.toObject().value("symbol").toString() == QStringLiteral("BANKNIFTY26DECFUT");
        }));
    }

    // Fills the form directly instead of typing, because the instrument does not exist and the
    // search could not offer it.
    void refusalKeepsTheEntries()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        QWidget host;
        host.resize(1200, 760);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        WorkspaceWindows windows;
        ManualPositionWindow window(
            &host, windows, *run.rest, *run.store, *run.accounts, run.sounds, run.clock,
            [&run](const QString &code) { return run.auth->hasPermission(code); }, ManualPositionTimings{300, 50}, 0);
        windows.openManualPosition();
        // No client was selected in this run's store, so one is taken from the form's list, which
        // has to be loaded first.
        QTRY_VERIFY_WITH_TIMEOUT(!window.form().clients().isEmpty(), kWaitMs);
        window.form().chooseClient(window.form().clients().first());
        Symbol unknown;
        unknown.tradingsymbol = QStringLiteral("NOSUCHSCRIPT");
        unknown.exchange = QStringLiteral("NSE");
        window.form().chooseInstrument(unknown);
        window.form().setAmount(1);
        // The price is set by hand, since no quote can be expected for an unknown symbol.
        window.form().setPrice(100);
        // The form's own checks must accept the entries, so that the error awaited next is the
        // broker's refusal and not a local one.
        QVERIFY(window.submit());
        QTRY_VERIFY_WITH_TIMEOUT(!window.form().errorText().isEmpty(), kWaitMs);
        QVERIFY(window.form().errorText().contains(QStringLiteral("NOSUCHSCRIPT")));
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("errorBox"))->isVisible());
        saveShot(&window, QStringLiteral("manual-position-error.png"));
        QVERIFY(windows.isManualPositionOpen());
        // The label and the enabled state together show that the button has left its busy state
        // and the user can try again.
        QCOMPARE(window.okButton()->text(), QStringLiteral("EXECUTE POSITION"));
        QVERIFY(window.okButton()->isEnabled());
    }
};

// The window needs widgets, so this runs on a full QApplication.
QTEST_MAIN(TestManualPositionLive)
#include "tst_manualposition.moc"
