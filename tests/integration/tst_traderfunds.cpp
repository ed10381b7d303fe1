// The trader funds window against the demo broker: client1 asks for a deposit by UPI and a withdrawal through
// the window; both queue as pending wallet transactions and are announced to staff on the wallet and activity
// topics. With QUORVEX_SCREENSHOTS naming a folder the deposit (with its QR code) and withdrawal windows are
// saved there.

#include "app/workspace/workspacewindows.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "trading/traderfunds/qrcodeview.h"
#include "trading/traderfunds/traderfundswindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QTest>
#include <QUuid>

namespace {

// Upper bound in milliseconds for a single wait. The waits poll and return as soon as their
// condition holds, so the full 20 seconds is spent only on a failure.
constexpr int kWaitMs = 20000;

// Does nothing when the variable is unset or empty, so ordinary runs write no files. The result of
// the save is ignored, so an unwritable folder does not fail a test.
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

/// A staff member's live channel, listening to the wallet and activity topics.
struct StaffListener
{
    // The URL and token are captured by value, so the channel's callbacks do not depend on the
    // constructor's arguments staying alive. The handlers capture this, so a listener must stay
    // where it was built and must not be copied or moved.
    StaffListener(DemoBrokerProcess &broker, const QString &token)
        : live([url = broker.apiUrl(1)] { return url; }, [] { return QStringLiteral("Quorvex Demo"); },
               [token] { return token; })
    {
        wallet = live.subscribe(QStringLiteral("/topic/admin/wallet"),
                                [this](const QJsonValue &v) { walletMessages.append(v); });
        activity = live.subscribe(QStringLiteral("/topic/live-activity"),
                                  [this](const QJsonValue &v) { activities.append(v); });
    }

    /// Connects, then proves both subscriptions are live on the server with a probe message each.
    bool start(DemoBrokerProcess &broker)
    {
        std::optional<LiveChannel::ConnectOutcome> connected;
        live.connect([&](LiveChannel::ConnectOutcome o, const QString &) { connected = o; });
        if (!QTest::qWaitFor([&] { return connected.has_value(); }, kWaitMs) ||
            *connected != LiveChannel::ConnectOutcome::Connected)
            return false;
        // A message published before the server has registered a subscription reaches nobody, so
        // one probe could be lost. Each poll therefore publishes to both topics again until each
        // list holds at least one message.
        return QTest::qWaitFor(
            [&] {
                if (!walletMessages.isEmpty() && !activities.isEmpty())
                    return true;
                for (const char *topic : {"/topic/admin/wallet", "/topic/live-activity"})
                    broker.control(
                        QStringLiteral("publish"),
                        QJsonObject{{"broker", "demo1"}, {"destination", topic}, {"body", R"({"probe":true})"}});
                // Returning false hands control back to the event loop, which has to run for the
                // probes to be delivered.
                return false;
            },
            kWaitMs);
    }

    // Probes stay in both lists, but their body has neither a status nor a type, so they never
    // count as an announcement. A deposit is matched by referenceId, a withdrawal by its free text
    // in withdrawalDetails.
    bool announced(const QString &reference, const QString &activityType) const
    {
        const bool inWallet = std::any_of(walletMessages.begin(), walletMessages.end(), [&](const QJsonValue &v) {
            const QJsonObject o = v.toObject();
            return o.value("status").toString() == QStringLiteral("PENDING") &&
                (o.value("referenceId").toString() == reference ||
                 o.value("withdrawalDetails").toString() == reference);
        });
        // Activities are matched by type alone; only the wallet half ties the announcement to one
        // particular request.
        const bool inActivity = std::any_of(activities.begin(), activities.end(), [&](const QJsonValue &v) {
            return v.toObject().value("type").toString() == activityType;
        });
        return inWallet && inActivity;
    }

    // Declared ahead of the two subscriptions because members are destroyed in reverse order: the
    // handles go first, then the channel they came from.
    LiveChannel live;
    LiveSubscription wallet;
    LiveSubscription activity;
    QList<QJsonValue> walletMessages;
    QList<QJsonValue> activities;
};

} // namespace

// The tests share one broker process and one client1 session, while each builds its own host,
// flags and funds window. Window state therefore starts fresh, but requests sent by one test are
// still in the broker for the next, which is why each reference carries random digits.
class TestTraderFundsLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    QString m_apiUrl;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<AuthStore> m_auth;

    /// client1's pending wallet request of that type whose reference or details are `text`.
    QJsonObject pendingRequest(const QString &type, const QString &text)
    {
        // Asks the broker directly with client1's token instead of reading the window, so the
        // check does not rest on what the window reports.
        const QJsonArray rows = m_broker
                                    ->api("GET", QStringLiteral("/trader/funds/requests"),
                                          QJsonValue(QJsonValue::Undefined), m_settings->store->readToken())
                                    .data()
                                    .toArray();
        for (const QJsonValue &row : rows) {
            const QJsonObject o = row.toObject();
            const bool matches = o.value("referenceId").toString() == text ||
                o.value("withdrawalDetails").toString() == text || o.value("details").toString() == text;
            // The broker's type for a withdrawal is WITHDRAWAL, although the window is opened with
            // WITHDRAW. Status is not filtered here; callers compare it themselves.
            if (matches && o.value("type").toString() == type)
                return o;
        }
        // An empty object gives an empty status, so a missing request fails the caller's
        // comparison with PENDING.
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_apiUrl = m_broker->apiUrl(1);
        m_settings = std::make_unique<TestSettings>();
        m_network = std::make_unique<QNetworkAccessManager>();
        // URL and token are passed as callbacks because the client is built before the login has
        // produced a token.
        m_rest = std::make_unique<RestClient>(
            *m_network, [this] { return m_apiUrl; }, [this] { return m_settings->store->readToken(); }, [] {});
        m_auth = std::make_unique<AuthStore>(*m_rest, **m_settings);
        m_auth->initialize();
        // Empty means no answer yet, false means a refused login. The two checks below thus tell a
        // timeout from a rejection.
        std::optional<bool> outcome;
        m_auth->login(QStringLiteral("client1"), QStringLiteral("Client@123"), QJsonValue(1), false,
                      [&](bool ok) { outcome = ok; });
        QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, kWaitMs));
        QVERIFY(*outcome);
    }

    void cleanupTestCase()
    {
        // Released in reverse order of use: the sign-in store was built on the REST client, and
        // the broker process goes last.
        m_auth.reset();
        m_rest.reset();
        m_broker.reset();
    }

    void depositByUpiBecomesPending()
    {
        // The listener must be proven live before the request is submitted, or the announcement
        // could pass unheard.
        StaffListener staff(*m_broker, m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        QVERIFY(staff.start(*m_broker));

        QWidget host;
        host.resize(1200, 800);
        host.show();
        host.activateWindow();
        // Keyboard focus takes effect only in an active window, and the steps below set focus and
        // type.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        WorkspaceWindows windows;
        TraderFundsWindow window(&host, windows, *m_rest, TraderFundsTimings{300, 300}, 0);
        windows.openTraderFunds(QStringLiteral("DEPOSIT"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.form().isLoading(), kWaitMs);
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("instructionBox"))->isVisible());
        QCOMPARE(window.form().chosenInstruction()->type, QStringLiteral("BANK"));
        saveShot(&window, QStringLiteral("deposit-bank.png"));

        // Choose UPI in the method list: the payment code encodes the broker's UPI id and the amount.
        auto *method = window.findChild<QComboBox *>(QStringLiteral("methodField"));
        method->setFocus();
        // The form starts on BANK, as checked above, so one step down the list lands on UPI.
        QTest::keyClick(method, Qt::Key_Down);
        QCOMPARE(window.form().method(), QStringLiteral("UPI"));
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("amountField")), QStringLiteral("5000"));
        // Gives UTR plus the first 12 of 32 hex digits in upper case, 15 characters in all, so the
        // lookup below finds this request and no earlier one.
        const QString reference = QStringLiteral("UTR") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("referenceField")), reference);
        auto *qr = window.findChild<QrCodeView *>(QStringLiteral("qrCode"));
        QVERIFY(qr->isVisible());
        // The typed 5000 appears as am=5000 without decimals, and the space in the payee name is
        // encoded as %20.
        QCOMPARE(qr->text(),
                 QStringLiteral("upi://pay?pa=quorvex.pay@hdfcbank&pn=QUORVEX%20SECURITIES&cu=INR&am=5000"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("qrCaption"))->text(),
                 QStringLiteral("Scan QR to pay ₹5000"));
        saveShot(&window, QStringLiteral("deposit-upi.png"));

        window.okButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel *>(QStringLiteral("successBox"))->text(),
                                  QStringLiteral("Deposit request submitted successfully."), kWaitMs);
        // Nothing here closes the window: after a success it clears the open flag itself.
        QTRY_VERIFY_WITH_TIMEOUT(!windows.isTraderFundsOpen(), kWaitMs);
        QVERIFY(window.form().amountText().isEmpty());

        const QJsonObject pending = pendingRequest(QStringLiteral("DEPOSIT"), reference);
        QCOMPARE(pending.value("status").toString(), QStringLiteral("PENDING"));
        QCOMPARE(pending.value("amount").toDouble(), 5000.0);
        QCOMPARE(pending.value("depositMethod").toString(), QStringLiteral("UPI"));
        // Polled because live messages arrive independently of the REST replies read above.
        QTRY_VERIFY_WITH_TIMEOUT(staff.announced(reference, QStringLiteral("DEPOSIT_REQUESTED")), kWaitMs);
    }

    void cryptoInstructionsShowTheAddress()
    {
        QWidget host;
        host.resize(1200, 800);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        WorkspaceWindows windows;
        TraderFundsWindow window(&host, windows, *m_rest, TraderFundsTimings{300, 300}, 0);
        windows.openTraderFunds(QStringLiteral("DEPOSIT"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.form().isLoading(), kWaitMs);
        // Sets the method on the form instead of through the combo box, so the heading check also
        // shows that the widgets follow the form. Nothing is submitted, so no staff listener is
        // needed.
        window.form().setMethod(QStringLiteral("CRYPTO"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("payHeading"))->text(),
                 QStringLiteral("Pay to USDT (TRC20) Account"));
        QCOMPARE(window.form().chosenInstruction()->lines().last().label, QStringLiteral("Address"));
        QVERIFY(!window.form().chosenInstruction()->lines().last().value.isEmpty());
        saveShot(&window, QStringLiteral("deposit-crypto.png"));
    }

    void withdrawalBecomesPending()
    {
        StaffListener staff(*m_broker, m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        QVERIFY(staff.start(*m_broker));

        QWidget host;
        host.resize(1200, 800);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        WorkspaceWindows windows;
        TraderFundsWindow window(&host, windows, *m_rest, TraderFundsTimings{300, 300}, 0);
        windows.openTraderFunds(QStringLiteral("WITHDRAW"));
        QCOMPARE(window.title(), QStringLiteral("Request Withdrawal"));
        window.findChild<QPushButton *>(QStringLiteral("quick1000"))->click();
        // A withdrawal has no reference number, so the details text is the key for finding it
        // again; six random hex digits at the end make it distinct.
        const QString details = QStringLiteral("HDFC BANK A/C 50100012345 IFSC HDFC0000123 ") +
            QUuid::createUuid().toString(QUuid::Id128).left(6);
        auto *detailsField = window.findChild<QPlainTextEdit *>(QStringLiteral("detailsField"));
        detailsField->setFocus();
        QTest::keyClicks(detailsField, details);
        saveShot(&window, QStringLiteral("withdrawal.png"));

        window.okButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel *>(QStringLiteral("successBox"))->text(),
                                  QStringLiteral("Withdrawal request submitted successfully."), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!windows.isTraderFundsOpen(), kWaitMs);
        const QJsonObject pending = pendingRequest(QStringLiteral("WITHDRAWAL"), details);
        QCOMPARE(pending.value("status").toString(), QStringLiteral("PENDING"));
        // The amount was never typed: 1000 comes from the quick button alone.
        QCOMPARE(pending.value("amount").toDouble(), 1000.0);
        QTRY_VERIFY_WITH_TIMEOUT(staff.announced(details, QStringLiteral("WITHDRAWAL_REQUESTED")), kWaitMs);
    }
};

// With Qt Widgets in use this creates a QApplication, which the theme call and the widgets need.
QTEST_MAIN(TestTraderFundsLive)
#include "tst_traderfunds.moc"
