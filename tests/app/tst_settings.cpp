// The broker settings desk against a scripted server: the settings map laid over the start values, the session
// overrides composed, listed and removed, the kill switch before its key, the square-off with its log reload,
// snapshots and the ticker's public notifications.

#include "app/settings/brokersettingsmodel.h"

#include "scriptedrun.h"

#include <QSignalSpy>
#include <QUrlQuery>

namespace {

// Notification 8 starts inactive and carries a createdAt, so the edit test can tell a kept
// active=false from the true that toggling sends.
const char *kNotifications = R"([
    {"id":7,"content":"Markets open at 09:15","priority":2,"active":true,"createdAt":"2025-12-01T09:00:00"},
    {"id":8,"content":"MCX maintenance tonight","priority":0,"active":false,"createdAt":"2025-12-02T18:00:00"}
])";

// The codes open() signs in with by default. readerSendsNoWrites() passes SETTINGS_READ alone
// instead.
const QStringList kManage{QStringLiteral("SETTINGS_READ"), QStringLiteral("SETTINGS_MANAGE")};

} // namespace

// Each test runs against a fresh ScriptedRun made by init(). A test changes the scripted answers
// where it needs to, calls open() to sign in and load, acts on the model, then compares both the
// model's state and the requests the server recorded. Request counts are cumulative within one
// test, so the GET of the first load is part of them.
class TestSettingsDesk : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    // Built from objects that f owns, so it has to go before f. The declaration order gives that
    // on destruction, and cleanup() does the same by hand.
    std::unique_ptr<BrokerSettingsModel> m_model;
    /// Answers for one method and path (below /api) ahead of the path-only answers.
    QHash<QByteArray, LoopbackResponse> m_byMethod;

    // Signs in, builds the model and waits for its first load to end. True means only that loading
    // finished, not that it succeeded; anyFailedLoadAppliesNothing() depends on this. Answers
    // meant for the first load must be set before the call.
    bool open(const QStringList &codes = kManage)
    {
        if (!f->signIn(QStringLiteral("ROLE_SUPER_ADMIN"), 1, QStringLiteral("admin1"), codes))
            return false;
        m_model = std::make_unique<BrokerSettingsModel>(*f->rest, *f->auth);
        m_model->load();
        // The wait begins straight after load(), so it is meaningful only because loading() is
        // already true when load() returns.
        return QTest::qWaitFor([this] { return !m_model->loading(); }, 10000);
    }
    // The body is sent as given, so callers wrap it in envelope() themselves.
    void answerMethod(const QByteArray &method, const QByteArray &path, const QByteArray &body, int status = 200)
    {
        // The key must have the same shape as the one the handler in init() builds, for example
        // "POST /api/settings".
        m_byMethod.insert(method + ' ' + "/api" + path, LoopbackResponse{status, body});
    }
    /// Waits until `count` requests to `path` have been answered.
    bool waitForRequests(const QByteArray &path, int count)
    {
        // The count covers every method and starts at the beginning of the test: after open() has
        // fetched /settings once, the first save makes 2. A recorded request does not mean the
        // model has handled its answer yet, hence the second wait for saving() to fall.
        return QTest::qWaitFor([&] { return f->requestsTo(path).size() >= count; }, 10000) &&
            QTest::qWaitFor([this] { return !m_model->saving(); }, 10000);
    }
    // Needed because /settings is both read and written on the same path, so requestsTo() alone
    // mixes loads with saves.
    QList<LoopbackRequest> posts(const QByteArray &path) const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : f->requestsTo(path)) {
            if (r.method == "POST")
                out.append(r);
        }
        return out;
    }
    // A body that is not a JSON object gives an empty object. Together with value(0) on an empty
    // list, a request that was never sent shows up as a failed comparison and not as an
    // out-of-range access.
    static QJsonObject bodyOf(const LoopbackRequest &r) { return QJsonDocument::fromJson(r.body).object(); }

private Q_SLOTS:
    // Qt Test calls this before every test function and before each data row, so no row sees the
    // answers or requests of another.
    void init()
    {
        // The test object outlives the single tests, so entries left by answerMethod() would
        // otherwise leak into the next one.
        m_byMethod.clear();
        f = std::make_unique<ScriptedRun<>>();
        // The answers are looked up when a request arrives, not when the handler is set. That lets
        // a test replace an answer after open() and have only later requests see it.
        f->server.setHandler([this](const LoopbackRequest &r) {
            // The method-specific table is asked first, so a test can refuse POST /settings while
            // GET /settings still succeeds.
            const QByteArray key = r.method + ' ' + r.path();
            if (m_byMethod.contains(key))
                return m_byMethod.value(key);
            // A path nobody scripted gets a 404 with a failure envelope, so a forgotten answer
            // appears as a failed call and does not hang the test.
            return f->answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
        // These four answers are what the first load needs; one failure among them makes the model
        // drop the rest. The open time 09:20 differs from the start value 09:15, so tests can see
        // which of the two is in force.
        f->answer("/settings", R"({"global_trading_enabled":"true","market_open_NSE":"09:20","custom_flag":"on"})");
        f->answer("/risk/square-off/logs", "[]");
        f->answer("/market/exchanges", R"(["NSE","MCX","NFO"])");
        f->answer("/public/notifications/admin", kNotifications);
    }
    void cleanup()
    {
        // The model goes first because it was built on the rest and auth objects inside f.
        m_model.reset();
        f.reset();
    }

    // Entries are separated by commas and their fields by "|": exchange, date, times. The word
    // CLOSED in place of the times is listed as HOLIDAY.
    void overridesAreListed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed"); // "{exchange} {date} {times}"
        QTest::newRow("empty") << QString() << QStringList{};
        // Empty text must give no entries at all, not one blank entry.
        QTest::newRow("session and holiday") << QStringLiteral("NSE|2025-11-01|18:00-19:15,MCX|2025-12-25|CLOSED")
                                             << QStringList{"NSE 2025-11-01 18:00-19:15", "MCX 2025-12-25 HOLIDAY"};
        QTest::newRow("blanks trimmed") << QStringLiteral(" NSE|2025-11-01|18:00-19:15 ")
                                        << QStringList{"NSE 2025-11-01 18:00-19:15"};
        // Of the three entries, the NSE one has an empty date and BSE has no fields after the
        // exchange, so only MCX remains.
        QTest::newRow("no date: not listed")
            << QStringLiteral("NSE||09:15-15:30,MCX|2025-12-25|CLOSED,BSE") << QStringList{"MCX 2025-12-25 HOLIDAY"};
    }
    // Needs neither server nor sign-in: SessionOverride::list() is called directly, and each entry
    // is flattened to one string so a row can be compared as a list.
    void overridesAreListed()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        QStringList out;
        for (const SessionOverride &o : SessionOverride::list(text))
            out.append(QStringLiteral("%1 %2 %3").arg(o.exchange, o.date, o.timesText()));
        QCOMPARE(out, listed);
    }

    void backendMapIsLaidOverTheStartValues()
    {
        QVERIFY(open());
        QCOMPARE(m_model->value("market_open_NSE"), QStringLiteral("09:20")); // the backend's value wins
        // The scripted map has no market_close_MCX, so this value can only come from the start
        // values.
        QCOMPARE(m_model->value("market_close_MCX"), QStringLiteral("23:55"));
        QVERIFY(m_model->values().contains("special_sessions"));
        QVERIFY(m_model->overrides().isEmpty());
        QCOMPARE(m_model->exchanges(), (QStringList{"NSE", "MCX", "NFO"}));
        // The snapshot choices are the backend's exchanges in their given order, with ALL added at
        // the end.
        QCOMPARE(m_model->snapshotCodes(), (QStringList{"NSE", "MCX", "NFO", "ALL"}));
        QCOMPARE(m_model->notifications().size(), 2);
        QCOMPARE(m_model->identity(), QStringLiteral("admin1"));

        // setLocal() changes the held value only. synchronizeAll() then posts the whole map, which
        // is why both this edit and the untouched custom_flag are expected in one body.
        m_model->setLocal("market_close_CDS", "16:45");
        m_model->synchronizeAll();
        // Two requests: the GET made by open() and the POST made here.
        QVERIFY(waitForRequests("/settings", 2));
        const QJsonObject sent = bodyOf(posts("/settings").value(0));
        QCOMPARE(sent.value("custom_flag").toString(), QStringLiteral("on")); // unknown keys go back too
        QCOMPARE(sent.value("market_close_CDS").toString(), QStringLiteral("16:45"));
        QCOMPARE(sent.value("special_sessions").toString(), QString());
    }

    // One of the four first calls fails while the other three succeed, and the answers of those
    // three must be discarded too.
    void anyFailedLoadAppliesNothing()
    {
        f->answer("/market/exchanges", QJsonValue(), 500);
        QVERIFY(open());
        // The settings call itself answered 09:20; seeing 09:15 shows that its result was not
        // applied.
        QCOMPARE(m_model->value("market_open_NSE"), QStringLiteral("09:15"));
        QVERIFY(m_model->notifications().isEmpty());
        // Without a backend list the snapshot choices fall back to NSE and MCX plus ALL, while the
        // override choices fall back to NSE alone.
        QCOMPARE(m_model->snapshotCodes(), (QStringList{"NSE", "MCX", "ALL"}));
        QCOMPARE(m_model->overrideExchanges(), QStringList{"NSE"});
    }

    void holidayIsAppendedAndListed()
    {
        f->answer("/settings", R"({"special_sessions":"NSE|2025-11-01|18:00-19:15"})");
        QVERIFY(open());
        // The times are passed but must not matter: with the holiday flag set, the entry is
        // written as CLOSED.
        m_model->addOverride("MCX", "2025-12-25", "09:15", "15:30", true);
        QVERIFY(waitForRequests("/settings", 2));
        // The body holds this single key, not the whole map, and the new entry is joined to the
        // existing text with a comma.
        QCOMPARE(bodyOf(posts("/settings").value(0)),
                 (QJsonObject{{"special_sessions", "NSE|2025-11-01|18:00-19:15,MCX|2025-12-25|CLOSED"}}));
        const QList<SessionOverride> listed = m_model->overrides();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[1].timesText(), QStringLiteral("HOLIDAY"));
    }

    // The stored text and the listed overrides can differ: adding keeps a dateless entry in the
    // text, while removing writes the text anew without it.
    void entryWithoutDateIsDroppedOnTheNextRemoval()
    {
        QVERIFY(open());
        m_model->addOverride("NSE", "2025-11-01", "18:00", "19:15", false);
        // The expected count grows by one with each save (2, 3, 4, 5). Waiting each time lets one
        // save finish before the next builds on its text.
        QVERIFY(waitForRequests("/settings", 2));
        m_model->addOverride("NSE", "", "09:15", "15:30", false);
        QVERIFY(waitForRequests("/settings", 3));
        m_model->addOverride("MCX", "2025-12-25", "09:15", "15:30", true);
        QVERIFY(waitForRequests("/settings", 4));
        QCOMPARE(m_model->value("special_sessions"),
                 QStringLiteral("NSE|2025-11-01|18:00-19:15,NSE||09:15-15:30,MCX|2025-12-25|CLOSED"));
        // Three entries are stored but only the two with a date are listed.
        QCOMPARE(m_model->overrides().size(), 2);

        // Index 0 is the NSE session of 2025-11-01. The dateless NSE entry disappears along with
        // it, which leaves MCX alone in the saved text.
        m_model->removeOverride(0);
        QVERIFY(waitForRequests("/settings", 5));
        QCOMPARE(bodyOf(posts("/settings").last()), (QJsonObject{{"special_sessions", "MCX|2025-12-25|CLOSED"}}));
    }

    void haltingDisablesThenSavesTheKey_data()
    {
        QTest::addColumn<bool>("saveSucceeds");
        QTest::newRow("saved") << true;
        QTest::newRow("save refused") << false;
    }
    // The kill switch succeeds in both rows; only the save that follows it differs. The halted
    // state must follow the saved key and not the kill switch call.
    void haltingDisablesThenSavesTheKey()
    {
        QFETCH(bool, saveSucceeds);
        f->answer("/risk/kill-switch", QJsonValue("Trading halted"));
        // Only the POST is refused. A path-wide failure would also break the GET that open()
        // depends on.
        if (!saveSucceeds)
            answerMethod("POST", "/settings", envelope(QJsonValue(), false, "Settings are locked"));
        QVERIFY(open());
        QVERIFY(!m_model->halted());
        QSignalSpy alerts(m_model.get(), &BrokerSettingsModel::alert);
        m_model->toggleKillSwitch();
        QVERIFY(m_model->killSwitchRunning());
        // The running flag covers both calls, so once it falls the save has been answered too and
        // its effect can be checked.
        QVERIFY(QTest::qWaitFor([this] { return !m_model->killSwitchRunning(); }, 10000));
        const QList<LoopbackRequest> kill = f->requestsTo("/risk/kill-switch");
        QCOMPARE(kill.size(), 1);
        // The action travels in the query string. Trading was enabled at the start, so the toggle
        // asks for DISABLE.
        QCOMPARE(QUrlQuery(QString::fromUtf8(kill[0].query())).queryItemValue("action"), QStringLiteral("DISABLE"));
        QCOMPARE(bodyOf(posts("/settings").value(0)), (QJsonObject{{"global_trading_enabled", "false"}}));
        // After a refused save the key keeps its old value "true", so the model does not report a
        // halt even though the kill switch call went through.
        QCOMPARE(m_model->halted(), saveSucceeds);
        QCOMPARE(alerts.size(), saveSucceeds ? 0 : 1);
        if (!saveSucceeds)
            QCOMPARE(alerts[0], (QVariantList{"Operation Failed", "Settings are locked"}));
    }

    // The reverse of the refused save: the first step fails, so the second must not be sent and
    // the key stays as it was. The alert has its own title here and takes its text from the
    // envelope's message.
    void failedKillSwitchSavesNothing()
    {
        f->answerRaw("/risk/kill-switch", envelope(QJsonValue(), false, "Engine unreachable"), 500);
        QVERIFY(open());
        QSignalSpy alerts(m_model.get(), &BrokerSettingsModel::alert);
        m_model->toggleKillSwitch();
        QVERIFY(QTest::qWaitFor([this] { return !m_model->killSwitchRunning(); }, 10000));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0], (QVariantList{"Kill Switch Failed", "Engine unreachable"}));
        QVERIFY(posts("/settings").isEmpty());
        QVERIFY(!m_model->halted());
    }

    void squareOffReloadsTheLog()
    {
        QVERIFY(open());
        f->answer("/risk/square-off/mcx", QJsonValue("started"));
        // Set after open(), so the first load saw an empty log and only the reload can bring these
        // six runs. They include a count sent as a string and an unknown status.
        f->answer("/risk/square-off/logs", R"([
            {"exchange":"MCX","status":"SUCCESS","createdAt":"2025-12-01T15:00:00","successCount":3,"failCount":0},
            {"exchange":"ALL","status":"PARTIAL","successCount":"2","failCount":1},
            {"exchange":"NSE","status":"NO_POSITIONS"},{"exchange":"NSE","status":"FAILED"},
            {"exchange":"NSE","status":"ODD"},{"exchange":"MCX","status":"SUCCESS"}])");
        m_model->squareOff("mcx");
        QCOMPARE(m_model->squareOffRunning(), QStringLiteral("mcx"));
        QVERIFY(QTest::qWaitFor([this] { return m_model->squareOffRunning().isEmpty(); }, 10000));
        QCOMPARE(f->requestsTo("/risk/square-off/mcx").value(0).method, QByteArray("POST"));
        // One request from the first load and one from the reload after the square-off.
        QCOMPARE(f->requestsTo("/risk/square-off/logs").size(), 2);
        QCOMPARE(m_model->squareOffLog().size(), 6);
        const QList<SquareOffRun> recent = m_model->recentRuns();
        // The full log keeps all six runs, while recentRuns() stops at five.
        QCOMPARE(recent.size(), 5);
        // successCount arrived as the string "2" and failCount as the number 1, and both must be
        // readable.
        QCOMPARE(recent[1].countsText(), QStringLiteral("2/1"));
        QCOMPARE(recent[1].tone(), SquareOffRun::Tone::Partial);
        // The fifth run has the status ODD, which matches no known outcome and so gets the neutral
        // tone.
        QCOMPARE(recent[4].tone(), SquareOffRun::Tone::Neutral);
    }

    void failedSquareOffAlerts()
    {
        QVERIFY(open());
        f->answerRaw("/risk/square-off/all", envelope(QJsonValue(), false, "No engine"), 500);
        QSignalSpy alerts(m_model.get(), &BrokerSettingsModel::alert);
        m_model->squareOff("all");
        QVERIFY(QTest::qWaitFor([&] { return alerts.size() == 1; }, 10000));
        QCOMPARE(alerts[0], (QVariantList{"Square-Off Failed", "No engine"}));
        QVERIFY(m_model->squareOffRunning().isEmpty());
        // A failed square-off must not trigger the reload that a successful one does.
        QCOMPARE(f->requestsTo("/risk/square-off/logs").size(), 1); // only the first load
    }

    // The rows cover a count in the data, a success without data (shown as "?"), a refusal with
    // its own message, and an empty 502 body, which has no message and gets the fixed fallback
    // text.
    void snapshotMessages_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ok");
        QTest::newRow("count") << envelope(42) << 200 << QStringLiteral("✓ Snapshot saved: 42 symbol(s) [MCX]") << true;
        QTest::newRow("no data") << QByteArray(R"({"success":true,"message":"done"})") << 200
                                 << QStringLiteral("✓ Snapshot saved: ? symbol(s) [MCX]") << true;
        QTest::newRow("refused") << envelope(QJsonValue(), false, "Market open") << 400
                                 << QStringLiteral("✗ Market open") << false;
        QTest::newRow("no message") << QByteArray() << 502 << QStringLiteral("✗ Snapshot failed") << false;
    }
    void snapshotMessages()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, ok);
        QVERIFY(open());
        f->answerRaw("/market/snapshot/trigger", answer, status);
        m_model->triggerSnapshot("MCX");
        QCOMPARE(m_model->snapshotRunning(), QStringLiteral("MCX"));
        QVERIFY(QTest::qWaitFor([this] { return m_model->snapshotRunning().isEmpty(); }, 10000));
        // The code is sent in lower case, while the message and the running marker keep "MCX" as
        // passed.
        QCOMPARE(f->requestsTo("/market/snapshot/trigger").value(0).query(), QByteArray("exchange=mcx"));
        QCOMPARE(m_model->snapshotMessage(), message);
        QCOMPARE(m_model->snapshotSucceeded(), ok);
    }

    void snapshotMessageGoesAway()
    {
        QVERIFY(open());
        f->answer("/market/snapshot/trigger", QJsonValue(3));
        m_model->triggerSnapshot("NSE");
        QVERIFY(QTest::qWaitFor([this] { return !m_model->snapshotMessage().isEmpty(); }, 10000));
        // The limit follows the model's own constant plus two seconds of slack, so a change of the
        // display time does not break the test.
        QVERIFY(QTest::qWaitFor([this] { return m_model->snapshotMessage().isEmpty(); },
                                BrokerSettingsModel::kSnapshotMessageMs + 2000));
    }

    // Runs one notification through adding, editing, toggling and deleting. The requests to
    // /admin/8 add up over the test: the edit is index 0, the toggle 1 and the delete 2.
    void notificationBodies()
    {
        QVERIFY(open());
        f->answer("/public/notifications/admin/8", QJsonObject{});
        m_model->saveNotification("   ", "3");
        // Absence cannot be waited for, so a short pause gives a wrongly sent request time to
        // arrive.
        QTest::qWait(50);
        QVERIFY(posts("/public/notifications/admin").isEmpty());

        QSignalSpy cleared(m_model.get(), &BrokerSettingsModel::notificationFieldsCleared);
        m_model->saveNotification("Holiday on Friday", "x1");
        QVERIFY(QTest::qWaitFor([this] { return posts("/public/notifications/admin").size() == 1; }, 10000));
        const QJsonObject added = bodyOf(posts("/public/notifications/admin")[0]);
        // keys() is sorted and complete, so this also shows that a new notification is sent
        // without active or createdAt.
        QCOMPARE(added.keys(), (QStringList{"content", "priority"}));
        QCOMPARE(added.value("content").toString(), QStringLiteral("Holiday on Friday"));
        QCOMPARE(added.value("priority").toDouble(), 0.0); // unreadable priority text
        QVERIFY(QTest::qWaitFor([this] { return f->requestsTo("/settings").size() == 2; }, 10000)); // reloaded
        QCOMPARE(cleared.size(), 1);

        m_model->editNotification(8);
        m_model->saveNotification("", "4"); // blank: nothing sent, still editing
        QCOMPARE(m_model->editingId(), qint64(8));
        m_model->saveNotification("MCX maintenance at 23:00", "4");
        // Editing ends as soon as the save is sent, without waiting for the answer.
        QVERIFY(!m_model->editing());
        QVERIFY(QTest::qWaitFor([this] { return f->requestsTo("/public/notifications/admin/8").size() == 1; }, 10000));
        const LoopbackRequest put = f->requestsTo("/public/notifications/admin/8")[0];
        QCOMPARE(put.method, QByteArray("PUT"));
        const QJsonObject sent = bodyOf(put);
        QCOMPARE(sent.value("content").toString(), QStringLiteral("MCX maintenance at 23:00"));
        QCOMPARE(sent.value("priority").toInt(), 4);
        // An edit sends the untouched fields back as well: active stays false and createdAt keeps
        // its loaded value.
        QCOMPARE(sent.value("active").toBool(), false);
        QCOMPARE(sent.value("createdAt").toString(), QStringLiteral("2025-12-02T18:00:00"));
        QVERIFY(QTest::qWaitFor([this] { return !m_model->loading(); }, 10000));

        m_model->toggleNotification(8);
        QVERIFY(QTest::qWaitFor([this] { return f->requestsTo("/public/notifications/admin/8").size() == 2; }, 10000));
        // The scripted list does not take up the edit, so after the reload notification 8 has its
        // original text again. The toggle sends that whole record with active turned from false to
        // true.
        QCOMPARE(bodyOf(f->requestsTo("/public/notifications/admin/8")[1]).value("active").toBool(), true);
        QCOMPARE(bodyOf(f->requestsTo("/public/notifications/admin/8")[1]).value("content").toString(),
                 QStringLiteral("MCX maintenance tonight"));

        m_model->deleteNotification(8);
        QVERIFY(QTest::qWaitFor([this] { return f->requestsTo("/public/notifications/admin/8").size() == 3; }, 10000));
        QCOMPARE(f->requestsTo("/public/notifications/admin/8")[2].method, QByteArray("DELETE"));
    }

    void cancelEditLeavesEditing()
    {
        QVERIFY(open());
        QSignalSpy cleared(m_model.get(), &BrokerSettingsModel::notificationFieldsCleared);
        m_model->editNotification(7);
        QVERIFY(m_model->editing());
        m_model->cancelEdit();
        QVERIFY(!m_model->editing());
        // One signal for both calls: entering the edit must not ask for the fields to be cleared,
        // only leaving it does.
        QCOMPARE(cleared.size(), 1);
    }

    // Calls the write actions directly on the model, so the permission check has to be in the
    // model itself and not just in disabled buttons.
    void readerSendsNoWrites()
    {
        QVERIFY(open({QStringLiteral("SETTINGS_READ")}));
        QVERIFY(!m_model->canManage());
        m_model->toggleKillSwitch();
        m_model->toggleWeekend();
        m_model->squareOff("nse");
        m_model->triggerSnapshot("NSE");
        m_model->saveNotification("Hello", "1");
        m_model->deleteNotification(7);
        QTest::qWait(100);
        // Looks at every request the server saw. Signing in is the one exception allowed to be
        // something other than a GET.
        for (const LoopbackRequest &r : f->server.requests())
            QVERIFY2(r.method == "GET" || r.path() == "/api/auth/login", r.target.constData());
    }
};

// A core application is enough: the tests need an event loop for network and timers but no
// widgets. The moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingsDesk)
#include "tst_settings.moc"
