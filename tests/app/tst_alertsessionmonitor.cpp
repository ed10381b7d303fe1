// The session monitor turns /topic/sessions messages into alerts and signs the user out when the server ends
// their own session. A loopback server signs the user in; the live channel never connects (its listener stays
// queued), so messages are handed to the monitor directly.

#include "app/alerts/alertstore.h"
#include "app/alerts/sessionmonitor.h"
#include "app/workspace/soundcues.h"
#include "core/clock.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include "accessfixture.h"
#include "envelope.h"
#include "loopbackserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

// init() puts this id into the token's "sid" claim, and the messages repeat it to name the
// signed-in session. The monitor must match it whole.
constexpr auto kOwnSession = "a1b2c3d4-own-session";
// Short enough to keep the tests quick. The checks made straight after handleMessage() still see
// the user signed in, because a timer cannot fire until the event loop runs.
constexpr int kLogoutDelayMs = 40;

// Text that is not a JSON object comes back as a JSON string, so the monitor can also be handed a
// value with no fields to read.
QJsonValue parse(const QByteArray &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(QString::fromUtf8(text));
}

} // namespace

// Exercises a real AuthStore, AlertStore and SessionMonitor together. A test signs in through the
// local server, passes one message to the monitor, then checks the alert at once and the sign-out
// after the delay.
class TestSessionMonitor : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TestSettings> m_settings;
    RecordingSounds m_sounds;
    Clock m_clock;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<SoundCues> m_cues;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<AlertStore> m_alerts;
    std::unique_ptr<SessionMonitor> m_monitor;

    int logoutRequests() const
    {
        int n = 0;
        for (const LoopbackRequest &r : m_server->requests())
            n += r.path() == "/api/auth/logout" ? 1 : 0;
        return n;
    }

    // The optional keeps "no answer yet" apart from "refused"; either one makes this return false,
    // so callers wrap it in QVERIFY.
    bool signIn()
    {
        std::optional<bool> ok;
        m_auth->login(QStringLiteral("client1"), QStringLiteral("pw"), QJsonValue(1), false,
                      [&](bool result) { ok = result; });
        return QTest::qWaitFor([&] { return ok.has_value(); }, 10000) && *ok;
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        const QString token =
            makeToken(QJsonObject{{"userId", 7}, {"sub", "client1"}, {"roles", "ROLE_CLIENT"}, {"sid", kOwnSession}});
        // Login returns the token; other paths, logout among them, get a successful answer with
        // null data.
        m_server->setHandler([token](const LoopbackRequest &r) {
            if (r.path() == "/api/auth/login")
                return LoopbackResponse{200, envelope(QJsonObject{{"token", token}})};
            return LoopbackResponse{200, envelope(QJsonValue())};
        });
        m_network = std::make_unique<QNetworkAccessManager>();
        m_settings = std::make_unique<TestSettings>();
        // The recorder is a plain member that lives through all the tests, so sounds from an
        // earlier row would spoil the count of logout sounds.
        m_sounds.played.clear();
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        // The client is built before the auth store that needs it, so the token callback looks
        // m_auth up on each request and gives an empty token while there is none.
        m_rest = std::make_unique<RestClient>(
            *m_network, [base] { return base; }, [this] { return m_auth ? m_auth->token() : QString(); }, [] {});
        m_auth = std::make_unique<AuthStore>(*m_rest, **m_settings);
        m_cues = std::make_unique<SoundCues>(m_sounds);
        // The cues watch the auth store and play into the recorder; that is how messages() can
        // count the logout sound.
        m_cues->follow(*m_auth);
        m_auth->initialize();
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        m_alerts = std::make_unique<AlertStore>(m_clock, 60000);
        // Created last, as it works on the auth store, the live channel and the alert store, all
        // of which must already exist.
        m_monitor = std::make_unique<SessionMonitor>(*m_auth, *m_live, *m_alerts, kLogoutDelayMs);
    }

    void cleanup()
    {
        // The monitor goes first because it refers to the stores below it. m_auth goes before
        // m_rest, whose token callback tests m_auth for null.
        m_monitor.reset();
        m_alerts.reset();
        m_live.reset();
        m_cues.reset();
        m_auth.reset();
        m_rest.reset();
        m_server.reset();
    }

    void listensOnlyWhileSignedIn()
    {
        QVERIFY(!m_monitor->isActive());
        // A listener may be attached or still queued, so the sum has to be zero to show that there
        // is none of either kind.
        QCOMPARE(m_live->listenerCount(QStringLiteral("/topic/sessions")) + m_live->queuedCount(), 0);
        QVERIFY(signIn());
        QVERIFY(m_monitor->isActive());
        // The channel never connects here, so the monitor's one subscription stays in the queue.
        QCOMPARE(m_live->queuedCount(), 1);
        m_auth->logout();
        QVERIFY(!m_monitor->isActive());
        // Signing out must withdraw the queued subscription as well, or a later connection would
        // still pick it up.
        QCOMPARE(m_live->queuedCount(), 0);
        // A second sign-in shows that the monitor starts again by itself.
        QVERIFY(signIn());
        QVERIFY(m_monitor->isActive());
    }

    void messages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("type"); // empty: no alert
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("logsOut");

        // The title joins the username and the role without its "ROLE_" prefix: ROLE_DEALER
        // becomes "dealer1 (DEALER)".
        QTest::newRow("login") << QByteArray(R"({"type":"LOGIN","sessionId":"s2","session":{"sessionId":"s2","userId":3,
                 "username":"dealer1","role":"ROLE_DEALER","ipAddress":"10.0.0.7"}})")
                               << QStringLiteral("LOGIN") << QStringLiteral("dealer1 (DEALER)")
                               << QStringLiteral("Logged in from 10.0.0.7") << false;
        // ROLE_ROLE_X must come out as ROLE_X: the prefix is removed once, not wherever it occurs.
        QTest::newRow("login: only the first ROLE_ goes")
            << QByteArray(R"({"type":"LOGIN","session":{"sessionId":"s3","username":"odd",
                 "role":"ROLE_ROLE_X","ipAddress":"::1"}})")
            << QStringLiteral("LOGIN") << QStringLiteral("odd (ROLE_X)") << QStringLiteral("Logged in from ::1")
            << false;
        QTest::newRow("own session ended")
            << QByteArray(R"({"type":"LOGOUT","sessionId":"a1b2c3d4-own-session"})") << QStringLiteral("LOGOUT")
            << QStringLiteral("Session Terminated")
            << QStringLiteral("Your session has been closed from another device or by admin.") << true;
        // The own-session check comes before the record: although the message names client1 and an
        // address, the alert keeps the fixed wording and the sign-out still follows.
        QTest::newRow("own session ended, with its record")
            << QByteArray(R"({"type":"LOGOUT","sessionId":"a1b2c3d4-own-session","reason":"FORCE_LOGOUT",
                 "session":{"sessionId":"a1b2c3d4-own-session","username":"client1","role":"ROLE_CLIENT",
                 "ipAddress":"127.0.0.1"}})")
            << QStringLiteral("LOGOUT") << QStringLiteral("Session Terminated")
            << QStringLiteral("Your session has been closed from another device or by admin.") << true;
        QTest::newRow("other session with its record")
            << QByteArray(R"({"type":"LOGOUT","sessionId":"s9","session":{"sessionId":"s9",
                 "username":"manager1","role":"ROLE_MANAGER","ipAddress":"192.168.1.20"}})")
            << QStringLiteral("LOGOUT") << QStringLiteral("manager1 (MANAGER)")
            << QStringLiteral("Logged out from 192.168.1.20") << false;
        // With a record but no ipAddress, the text says "Unknown IP" in its place.
        QTest::newRow("other session without an address")
            << QByteArray(R"({"type":"LOGOUT","sessionId":"s9","session":{"sessionId":"s9",
                 "username":"client2","role":"ROLE_CLIENT"}})")
            << QStringLiteral("LOGOUT") << QStringLiteral("client2 (CLIENT)")
            << QStringLiteral("Logged out from Unknown IP") << false;
        // Without a record the alert names the session by the first eight characters of its id:
        // 9f8e7d6c5b4a-3210 is shown as 9f8e7d6c.
        QTest::newRow("other session without a record")
            << QByteArray(R"({"type":"LOGOUT","sessionId":"9f8e7d6c5b4a-3210"})") << QStringLiteral("LOGOUT")
            << QStringLiteral("User Logged Out") << QStringLiteral("Session 9f8e7d6c has been terminated.") << false;
        // a1b2c3d4 is just the start of the user's own id. It counts as someone else's session, so
        // an alert appears and the user stays signed in.
        QTest::newRow("own id as a prefix is not own")
            << QByteArray(R"({"type":"LOGOUT","sessionId":"a1b2c3d4"})") << QStringLiteral("LOGOUT")
            << QStringLiteral("User Logged Out") << QStringLiteral("Session a1b2c3d4 has been terminated.") << false;
        // The message carries the user's own session id, but its type is neither LOGIN nor LOGOUT,
        // so it causes no alert and no sign-out.
        QTest::newRow("unknown type") << QByteArray(R"({"type":"REFRESH","sessionId":"a1b2c3d4-own-session"})")
                                      << QString() << QString() << QString() << false;
        // This reaches the monitor as a JSON string; the word LOGOUT and the own id inside plain
        // text must have no effect.
        QTest::newRow("not JSON") << QByteArray("LOGOUT a1b2c3d4-own-session") << QString() << QString() << QString()
                                  << false;
    }

    void messages()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, logsOut);
        QVERIFY(signIn());
        QSignalSpy terminated(m_monitor.get(), &SessionMonitor::ownSessionTerminated);
        // Has to be registered before the message is handled. Qt Test also fails the test if the
        // expected log line never appears, so this checks the logging too.
        if (logsOut)
            QTest::ignoreMessage(QtInfoMsg, "Current session has been terminated by server.");

        m_monitor->handleMessage(parse(message));

        if (type.isEmpty()) {
            QVERIFY(m_alerts->alerts().isEmpty());
        } else {
            QCOMPARE(m_alerts->alerts().size(), 1);
            const Alert &a = m_alerts->alerts().front();
            QCOMPARE(a.type, type);
            QCOMPARE(a.title, title);
            QCOMPARE(a.message, text);
        }
        // Read before the event loop runs again: the logout is scheduled and the signal already
        // sent, while the sign-out itself is still to come.
        QCOMPARE(m_monitor->logoutPending(), logsOut);
        QCOMPARE(terminated.count(), logsOut ? 1 : 0);
        // Still signed in until the delay has passed.
        QVERIFY(m_auth->isAuthenticated());
        if (logsOut) {
            // Runs the event loop until the delay has passed and the monitor has signed the user
            // out.
            QTRY_VERIFY(!m_auth->isAuthenticated());
            QCOMPARE(m_sounds.played.count(QString(SoundKey::Logout)), 1);
            // Signing out locally does not wait for the server, so the request is given time to
            // arrive; exactly one is expected.
            QTRY_COMPARE(logoutRequests(), 1);
            QVERIFY(!m_monitor->isActive());
            QCOMPARE(m_alerts->alerts().size(), 1); // the card stays for its own duration
        }
    }

    void ownSessionEndSaysWhy_data()
    {
        QTest::addColumn<QString>("serverReason"); // empty: the event has none
        QTest::addColumn<QString>("reason");
        QTest::newRow("signed in elsewhere")
            << QStringLiteral("REPLACED") << QStringLiteral("Your session ended: signed in from another place");
        QTest::newRow("by an administrator")
            << QStringLiteral("FORCE_LOGOUT") << QStringLiteral("Your session ended: closed by an administrator");
        QTest::newRow("expired") << QStringLiteral("EXPIRED") << QStringLiteral("Your session ended: it expired");
        // A missing reason and one the monitor does not know, such as MAINTENANCE below, lead to
        // the same general wording.
        QTest::newRow("no reason given")
            << QString() << QStringLiteral("Your session ended: closed from another device or by an administrator");
        QTest::newRow("a reason of its own")
            << QStringLiteral("MAINTENANCE")
            << QStringLiteral("Your session ended: closed from another device or by an administrator");
    }

    void ownSessionEndSaysWhy()
    {
        QFETCH(QString, serverReason);
        QFETCH(QString, reason);
        QVERIFY(signIn());
        QJsonObject event{{"type", "LOGOUT"}, {"sessionId", "a1b2c3d4-own-session"}};
        // An empty column leaves the key out altogether, so the row tests an event without a
        // reason rather than one with an empty reason.
        if (!serverReason.isEmpty())
            event.insert("reason", serverReason);
        QTest::ignoreMessage(QtInfoMsg, "Current session has been terminated by server.");
        m_monitor->handleMessage(event);
        // The reason is not stored when the event arrives; it appears together with the sign-out
        // once the delay is over.
        QVERIFY(m_auth->signOutReason().isEmpty());
        QTRY_VERIFY(!m_auth->isAuthenticated());
        QCOMPARE(m_auth->signOutReason(), reason);
    }

    // Covers a user who signs out by hand while the monitor's own logout is still waiting.
    void aSignOutBeforeTheDelayCancelsTheLogout()
    {
        QVERIFY(signIn());
        QTest::ignoreMessage(QtInfoMsg, "Current session has been terminated by server.");
        m_monitor->handleMessage(parse(R"({"type":"LOGOUT","sessionId":"a1b2c3d4-own-session"})"));
        QVERIFY(m_monitor->logoutPending());
        m_auth->logout();
        // The scheduled logout is dropped, so a fresh sign-in within the delay is not cut short by it.
        QVERIFY(!m_monitor->logoutPending());
        QVERIFY(signIn());
        QVERIFY(!m_monitor->logoutPending());
        // The new sign-in has its own state: the earlier session's end must leave neither a
        // pending logout nor a signed-out user behind.
        QVERIFY(m_auth->isAuthenticated());
    }
};

QTEST_MAIN(TestSessionMonitor)
#include "tst_alertsessionmonitor.moc"
