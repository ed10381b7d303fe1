// The Live Sessions view's logic against a scripted server: the displayed values, the list kept current by loads
// and by LOGIN and LOGOUT messages (handed to the model directly: the scripted live channel never connects), the
// selection, and forcing several sessions out at once.

#include "app/sessions/sessionsmodel.h"
#include "app/sessions/sessiontext.h"
#include "app/table/kittablemodel.h"

#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// The login time comes in two forms, as ISO text and as an array of numbers, and both have to be
// understood. The last session has no address. The mix of two clients and one dealer serves the
// tests that depend on the role.
const char *kSessions = R"([
    {"sessionId":"s-client1","userId":101,"username":"client1","role":"ROLE_CLIENT",
     "loginTime":"2026-01-05T14:03:09","ipAddress":"49.36.112.87",
     "userAgent":"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"},
    {"sessionId":"s-dealer1","userId":3,"username":"dealer1","role":"ROLE_DEALER",
     "loginTime":[2026,1,5,9,15,0],"ipAddress":"10.0.0.8","userAgent":"QuorvexTerminal/2.4.1"},
    {"sessionId":"s-client2","userId":102,"username":"client2","role":"ROLE_CLIENT",
     "loginTime":"2026-01-05T08:00:00","userAgent":"Mozilla/5.0 (Linux; Android 14; SM-S918B) Mobile"}
])";

// The new session is nested under "session" and has neither a login time nor a user agent, so the
// model must cope with their absence. The user id is the same for each message.
QJsonObject loginMessage(const QString &id, const QString &username)
{
    return QJsonObject{{"type", "LOGIN"},
                       {"session",
                        QJsonObject{{"sessionId", id},
                                    {"userId", 150},
                                    {"username", username},
                                    {"role", "ROLE_CLIENT"},
                                    {"ipAddress", "1.2.3.4"}}}};
}

// Unlike a login, a logout names its session at the top level of the message.
QJsonObject logoutMessage(const QString &id)
{
    return QJsonObject{{"type", "LOGOUT"}, {"sessionId", id}};
}

} // namespace

// Each test gets a fresh scripted server from init() and usually calls open(), which signs in,
// builds the model and waits for its first load. After that a test changes the server's answers or
// hands messages to the model, then compares the list, the selection and the requests received.
class TestSessions : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    // The model works with the connection objects of f, so it must be destroyed first. Its place
    // after f ensures this, and cleanup() keeps the same order.
    std::unique_ptr<SessionsModel> m_model;

    // Signs in before the model is built, so that the permission codes are known when it starts.
    // Returns false if the sign-in fails or the first load does not end within ten seconds, so
    // callers wrap it in QVERIFY. A successful return does not mean that the load succeeded.
    bool open(const QStringList &codes = {QStringLiteral("SESSION_READ"), QStringLiteral("SESSION_MANAGE")},
              int refreshMs = SessionsModel::kRefreshMs)
    {
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), codes))
            return false;
        m_model = std::make_unique<SessionsModel>(*f->rest, *f->live, *f->auth, refreshMs);
        // The tester has the model as its parent and is deleted with it, so no test has to keep
        // track of it.
        new QAbstractItemModelTester(m_model->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_model.get());
        m_model->start();
        return QTest::qWaitFor([this] { return !m_model->loading(); }, 10000);
    }
    // Gives the ids in the order of the model's own list, which shows where a new session was
    // inserted.
    QStringList listedIds() const
    {
        QStringList ids;
        for (const Session &s : m_model->sessions())
            ids.append(s.sessionId);
        return ids;
    }
    // The server records requests by path, and the same path could be used with several methods,
    // so they are counted per method.
    int requestsTo(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : f->requestsTo(path))
            n += r.method == method ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    // QTest calls this before each test function and again for each row of a data table, so no
    // scripted answer carries over.
    void init()
    {
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/sessions/active", kSessions);
    }
    void cleanup()
    {
        m_model.reset();
        f.reset();
    }

    void deviceText_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("phone");
        QTest::newRow("absent") << QString() << "Unknown" << false;
        QTest::newRow("windows browser")
            << "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0"
            << "Windows Desktop" << false;
        QTest::newRow("android") << "Mozilla/5.0 (Linux; Android 14; SM-S918B) AppleWebKit/537.36 Mobile Safari"
                                 << "Android 14" << true;
        // The system name is found in lower case too, and the result is written with a capital
        // letter.
        QTest::newRow("android app") << "Dalvik/2.1.0 (Linux; U; android 13; Redmi Note 12 Pro)"
                                     << "Android 13" << true;
        // The version's underscore becomes a point, so 17_6 reads 17.6. The agent also contains
        // "Mac OS X", so the iPhone has to be recognised before the Mac.
        QTest::newRow("iphone") << "Mozilla/5.0 (iPhone; CPU iPhone OS 17_6 like Mac OS X) AppleWebKit/605.1.15"
                                << "iOS 17.6" << true;
        QTest::newRow("ipad") << "Mozilla/5.0 (iPad; CPU iPad OS 16_1 like Mac OS X)"
                              << "iOS 16.1" << true;
        QTest::newRow("mac") << "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) Safari/605.1.15"
                             << "macOS" << false;
        // An unknown agent longer than 20 characters is cut to its first 20 and gets three points.
        // The twentieth character here is itself a point, which is why four stand at the end. The
        // next row, with exactly 20, stays whole.
        QTest::newRow("25 characters, unknown")
            << "QuorvexTerminal/2.4.1 xy" + QString(u'z') << "QuorvexTerminal/2.4...." << false;
        QTest::newRow("20 characters, unknown") << "QuorvexTerminal/2.41"
                                                << "QuorvexTerminal/2.41" << false;
        // The phone flag does not depend on the device being recognised: the word Mobile is
        // enough.
        QTest::newRow("unknown mobile") << "SomeMobileBrowser"
                                        << "SomeMobileBrowser" << true;
    }
    void deviceText()
    {
        QFETCH(QString, agent);
        QFETCH(QString, device);
        QFETCH(bool, phone);
        QCOMPARE(SessionText::device(agent), device);
        QCOMPARE(SessionText::isPhone(agent), phone);
    }

    void sessionCells_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("cells"); // login time, type, username, id, address
        // The month in the number form counts from 1, so 1 is January, and single digits are
        // padded. The result equals that of the text form in the next row.
        QTest::newRow("six numbers") << R"({"userId":101,"username":"client1","role":"ROLE_CLIENT",
            "loginTime":[2026,1,5,14,3,9],"ipAddress":"49.36.112.87"})"
                                     << QStringList{"2026-01-05 14:03:09", "Client", "CLIENT1", "#101", "49.36.112.87"};
        QTest::newRow("text") << R"({"userId":3,"username":"dealer1","role":"ROLE_DEALER",
            "loginTime":"2026-01-05T14:03:09"})"
                              << QStringList{"2026-01-05 14:03:09", "Dealer", "DEALER1", "#3", "0.0.0.0"};
        // An administrator is shown as Dealer too, so the type column separates clients from other
        // staff and does not name the exact role. A missing time becomes a dash, and a missing
        // address becomes 0.0.0.0.
        QTest::newRow("no login time") << R"({"userId":7,"username":"ops1","role":"ROLE_ADMIN"})"
                                       << QStringList{"—", "Dealer", "OPS1", "#7", "0.0.0.0"};
    }
    void sessionCells()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, cells);
        const Session s = Session::fromJson(ScriptedRun<>::json(json.toUtf8().constData()).toObject());
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // braced list at its commas into several macro arguments.
        QCOMPARE((QStringList{SessionText::loginTime(s), SessionText::type(s), SessionText::username(s),
                              SessionText::userId(s), SessionText::ipAddress(s)}),
                 cells);
    }

    void listsTheLoadedSessions()
    {
        QVERIFY(open());
        QCOMPARE(listedIds(), (QStringList{"s-client1", "s-dealer1", "s-client2"}));
        KitTableModel *t = m_model->table();
        // The row is looked up by session id, so the check does not depend on how the table orders
        // its rows.
        QCOMPARE(t->index(t->rowOf("s-dealer1"), SessionsModel::LoginTimeColumn).data().toString(),
                 QStringLiteral("2026-01-05 09:15:00"));
        QCOMPARE(t->index(t->rowOf("s-client2"), SessionsModel::DeviceColumn).data().toString(),
                 QStringLiteral("Android 14"));
        QCOMPARE(m_model->activeUsersText(), QStringLiteral("Active Users: 3"));
        QVERIFY(m_model->error().isEmpty());
    }

    void loginAndLogoutMessages()
    {
        QVERIFY(open());
        m_model->applyMessage(loginMessage("s-new", "client50"));
        // A session that logs in goes to the top of the list.
        QCOMPARE(listedIds().first(), QStringLiteral("s-new"));
        // a session already listed is not added again
        m_model->applyMessage(loginMessage("s-client1", "client1"));
        QCOMPARE(listedIds(), (QStringList{"s-new", "s-client1", "s-dealer1", "s-client2"}));

        m_model->toggleSelected("s-dealer1");
        m_model->toggleSelected("s-client2");
        QCOMPARE(m_model->selectedText(), QStringLiteral("2 sessions selected"));
        m_model->applyMessage(logoutMessage("s-dealer1"));
        QCOMPARE(listedIds(), (QStringList{"s-new", "s-client1", "s-client2"}));
        // The logout removes the session from the selection as well as from the list. Otherwise a
        // later forced logout would include a session that no longer exists.
        QCOMPARE(m_model->selectedIds(), QStringList{"s-client2"});
        QCOMPARE(m_model->table()->rowOf("s-dealer1"), -1);
        // other types change nothing
        m_model->applyMessage(QJsonObject{{"type", "HEARTBEAT"}, {"sessionId", "s-client1"}});
        QCOMPARE(listedIds().size(), 3);
    }

    void messagesDuringALoadSurviveIt()
    {
        // The last argument holds the answer back, so that both messages reach the model while its
        // load is still under way.
        f->answer("/sessions/active", kSessions, 200, 300);
        // Does these steps by hand because open() would wait for the load to finish.
        QVERIFY(f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), {"SESSION_READ"}));
        m_model = std::make_unique<SessionsModel>(*f->rest, *f->live, *f->auth);
        m_model->start();
        m_model->applyMessage(loginMessage("s-new", "client50"));
        m_model->applyMessage(logoutMessage("s-client1"));
        QTRY_VERIFY(!m_model->loading());
        // The loaded answer still contains s-client1 and knows nothing of s-new. The messages are
        // newer than that answer, so they win: the first stays out and the second stays in.
        QCOMPARE(listedIds(), (QStringList{"s-new", "s-dealer1", "s-client2"}));
    }

    void failedLoads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused with a message")
            << 200 << envelope(QJsonValue(), false, "Session store unavailable") << "Session store unavailable";
        QTest::newRow("refused without a message") << 200 << envelope(QJsonValue(), false) << "Failed to load sessions";
        QTest::newRow("server error with a message")
            << 500 << envelope(QJsonValue(), false, "Internal error") << "Internal error";
        // The body is not a JSON envelope, so there is no message to show and the text is built
        // from the status code.
        QTest::newRow("server error without a message")
            << 502 << QByteArray("<html>bad gateway</html>") << "Request failed with status code 502";
    }
    void failedLoads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // Starts with a good load, so that there is a list to keep when the next load fails.
        QVERIFY(open());
        f->answerRaw("/sessions/active", body, status);
        m_model->load();
        QTRY_VERIFY(!m_model->loading());
        QCOMPARE(m_model->error(), error);
        QCOMPARE(listedIds().size(), 3); // the list is kept
        f->answer("/sessions/active", kSessions);
        m_model->refresh();
        QTRY_VERIFY(!m_model->loading());
        // The next good load clears the error, so an old failure does not stay on display.
        QVERIFY(m_model->error().isEmpty());
    }

    void reloadsOnItsPeriod()
    {
        // With a period of 60 ms the second request arrives soon, without any call from the test.
        // Reading is permitted without SESSION_MANAGE.
        QVERIFY(open({"SESSION_READ"}, 60));
        QTRY_VERIFY(requestsTo("GET", "/sessions/active") >= 2);
    }

    void forcingSeveralOutWithOneFailing()
    {
        QVERIFY(open());
        // The three answers are delayed, which leaves time to observe the busy state before the
        // first one returns.
        f->answer("/sessions/s-client1", QJsonValue(), 200, 200);
        f->answerRaw("/sessions/s-dealer1", envelope(QJsonValue(), false, "Session not found or already ended"), 404,
                     200);
        f->answer("/sessions/s-client2", QJsonValue(), 200, 200);
        for (const char *id : {"s-client1", "s-dealer1", "s-client2"})
            m_model->toggleSelected(id);
        QSignalSpy finished(m_model.get(), &SessionsModel::forceLogoutFinished);
        QVERIFY(m_model->forceLogout(m_model->selectedIds()));
        // The sessions are busy as soon as forceLogout returns, before the event loop has run, so
        // a view can disable its buttons at once.
        QVERIFY(m_model->isBusy("s-client1") && m_model->isBusy("s-dealer1") && m_model->isBusy("s-client2"));
        QCOMPARE(m_model->table()->index(0, 0).data(KitTableModel::PayloadRole).toMap().value("busy"), QVariant(true));
        // all three are on their way before the first answer comes back
        QTRY_COMPARE(requestsTo("DELETE", "/sessions/s-client1") + requestsTo("DELETE", "/sessions/s-dealer1") +
                         requestsTo("DELETE", "/sessions/s-client2"),
                     3);
        QVERIFY(m_model->anyBusy());
        QVERIFY(!m_model->forceLogout({"s-client1"})); // not while others are under way

        QVERIFY(finished.wait(5000));
        // One refusal out of three makes the whole result false, and the signal comes once, after
        // the last answer.
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(m_model->error(), QStringLiteral("Session not found or already ended"));
        QVERIFY(!m_model->anyBusy());
        // The first request was the load in open(). The second follows the partial failure, after
        // which the list may no longer match the server.
        QTRY_COMPARE(requestsTo("GET", "/sessions/active"), 2); // reloaded
        QTRY_VERIFY(!m_model->loading());
        QCOMPARE(m_model->error(), QStringLiteral("Session not found or already ended")); // the reload keeps it
    }

    // Without a message from the server a fixed text is used. This differs from a failed load,
    // whose text names the status code.
    void forcingOutWithoutAMessage()
    {
        QVERIFY(open());
        f->answerRaw("/sessions/s-client2", QByteArray(), 500);
        QSignalSpy finished(m_model.get(), &SessionsModel::forceLogoutFinished);
        QVERIFY(m_model->forceLogout({"s-client2"}));
        QVERIFY(finished.wait(5000));
        QCOMPARE(m_model->error(), QStringLiteral("Some logouts failed"));
    }

    void forcingOutLeavesTheRowsToTheMessages()
    {
        QVERIFY(open());
        f->answer("/sessions/s-client1", QJsonValue());
        f->answer("/sessions/s-client2", QJsonValue());
        m_model->toggleSelected("s-client1");
        m_model->toggleSelected("s-client2");
        m_model->toggleSelected("s-dealer1");
        QSignalSpy finished(m_model.get(), &SessionsModel::forceLogoutFinished);
        QVERIFY(m_model->forceLogout({"s-client1", "s-client2"}));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), true);
        // The two sessions that were forced out leave the selection, while the one that was not
        // part of the call stays selected.
        QCOMPARE(m_model->selectedIds(), QStringList{"s-dealer1"});
        // Success alone removes no row. The LOGOUT message does that, so the list has one source
        // of change and needs no reload.
        QCOMPARE(listedIds().size(), 3);
        QCOMPARE(requestsTo("GET", "/sessions/active"), 1); // no reload
        m_model->applyMessage(logoutMessage("s-client1"));
        QCOMPARE(listedIds(), (QStringList{"s-dealer1", "s-client2"}));
    }

    void withoutSessionManageNothingIsSent()
    {
        QVERIFY(open({"SESSION_READ"}));
        QVERIFY(!m_model->canForceLogout());
        QVERIFY(!m_model->forceLogout({"s-client1"}));
        QVERIFY(!m_model->anyBusy());
        // Gives a request that was wrongly sent the time to arrive, since a count taken at once
        // would be 0 in either case.
        QTest::qWait(50);
        QCOMPARE(requestsTo("DELETE", "/sessions/s-client1"), 0);
    }

    void confirmationTexts()
    {
        QVERIFY(open());
        // A single session is confirmed by its user name, which is looked up from the id. Several
        // are confirmed by their number.
        QCOMPARE(m_model->confirmMessage({"s-client1"}, false),
                 QStringLiteral("Are you sure you want to forcibly logout client1?"));
        QCOMPARE(m_model->confirmMessage({"s-client1", "s-client2"}, true),
                 QStringLiteral("Are you sure you want to forcibly logout 2 selected sessions?"));
        QCOMPARE(SessionsModel::forceLogoutLabel(2), QStringLiteral(" FORCE LOGOUT (2)"));
    }

    void doubleClickOnAClientChoosesIt()
    {
        QVERIFY(open());
        QSignalSpy chosen(m_model.get(), &SessionsModel::clientChosen);
        // A double click on a dealer is ignored, because the choice leads to a client's node in
        // the navigator.
        m_model->activate("s-dealer1");
        QCOMPARE(chosen.size(), 0);
        m_model->activate("s-client1");
        QCOMPARE(chosen.size(), 1);
        const NavigatorNode node = SessionsModel::clientNode(chosen.first().first().value<Session>());
        // The node is built from the user id and not from the session id, so several sessions of
        // one client would lead to the same node. The label shows the name in capitals, while the
        // raw data keeps its original spelling.
        QCOMPARE(node.id, QStringLiteral("client-101"));
        QCOMPARE(node.label, QStringLiteral("101: CLIENT1"));
        QVERIFY(node.isClient());
        QCOMPARE(node.raw->value("id").toInteger(), 101);
        QCOMPARE(node.raw->value("username").toString(), QStringLiteral("client1"));
    }
};

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
