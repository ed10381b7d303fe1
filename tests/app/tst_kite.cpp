// The Kite bridge desk against a scripted server: the status and its derived flags, the key field filled from the
// stored key (never the secret), a failed load that keeps the old status, the commit rules with and without an
// active bridge and their outcomes (the secret never logged), the login start and its failures, the callback outcome,
// and a reader who can send nothing.

#include "app/kite/kitebridgemodel.h"

#include "scriptedrun.h"

#include <QSignalSpy>

namespace {

const QStringList kManage{QStringLiteral("KITE_READ"), QStringLiteral("KITE_MANAGE")};

const char *kActive = R"({"apiStatus":"CONNECTED","websocketStatus":"CONNECTED","apiKey":"kq7demo",
                          "loginTime":"2026-12-18T08:47:12"})";
const char *kClosed = R"({"apiStatus":"DISCONNECTED","websocketStatus":"DISCONNECTED","apiKey":"kq7demo"})";

/// Collects the log lines written while it lives.
struct LogCapture
{
    // Static because a Qt message handler is a plain function pointer, so the lambda that fills
    // the list cannot capture an object. Two captures alive at once would share these lines, and
    // the second would clear those of the first.
    static inline QStringList lines;
    QtMessageHandler previous;
    LogCapture()
    {
        lines.clear();
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { lines.append(text); });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
};

} // namespace

// Apart from callbackOutcome(), the tests open a signed-in model against scripted answers and read
// the outcome from the model, its signals, the recorded requests or the captured log. The handler
// set in init() looks at m_byMethod first, then at the path-only answers, and falls back to a 404.
// It does so when a request arrives, so a test can change an answer between two loads. Answers
// come in only while the event loop runs, hence the waits after a load or commit.
class TestKiteBridge : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    // Built on the rest and auth objects of f, so it has to go before f does; the member order and
    // cleanup() both see to that.
    std::unique_ptr<KiteBridgeModel> m_model;
    /// Answers for one method and path (below /api) ahead of the path-only answers.
    QHash<QByteArray, LoopbackResponse> m_byMethod;

    // Signs in with the given codes, then builds a new model and waits for its first load. Status
    // answers have to be set before the call, as that load already asks for them. False means that
    // the sign-in failed or the load was still running after 10 seconds.
    bool open(const QStringList &codes = kManage)
    {
        if (!f->signIn(QStringLiteral("ROLE_SUPER_ADMIN"), 1, QStringLiteral("admin1"), codes))
            return false;
        m_model = std::make_unique<KiteBridgeModel>(*f->rest, *f->auth);
        m_model->load();
        return waitLoaded();
    }
    // Polls the model while the event loop runs. True says only that loading has ended, not that
    // it succeeded, so a failed load passes too.
    bool waitLoaded()
    {
        return QTest::qWaitFor([this] { return !m_model->loading(); }, 10000);
    }
    void answerMethod(const QByteArray &method, const QByteArray &path, const QByteArray &body, int status = 200)
    {
        // Same form as the key the handler builds from a request: POST with the path
        // /kite/settings becomes "POST /api/kite/settings".
        m_byMethod.insert(method + ' ' + "/api" + path, LoopbackResponse{status, body});
    }
    /// Answers GET /kite/status with this JSON text as `data`.
    void answerStatus(const QByteArray &data)
    {
        // The text goes into the envelope unchecked, so it has to be valid JSON; a bare null or a
        // quoted string will do as well as an object.
        f->answerRaw("/kite/status", R"({"success":true,"message":"","data":)" + data + '}');
    }
    // Requests are recorded by path, so the method is compared here to keep a GET and a POST to
    // the same path apart.
    int sent(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : f->requestsTo(path))
            n += r.method == method ? 1 : 0;
        return n;
    }
    /// Commits and waits for the answer (and the reload it may start).
    bool commitAndWait()
    {
        // When the model refuses the commit neither flag rises, and the wait ends at once with
        // true.
        m_model->commit();
        // Both flags are needed: a successful save starts a reload, and a check of saving alone
        // would end before the new status is in.
        return QTest::qWaitFor([this] { return !m_model->saving() && !m_model->loading(); }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test runs init() before each data row on the same test object, so answers left from
        // the row before must go.
        m_byMethod.clear();
        f = std::make_unique<ScriptedRun<>>();
        f->server.setHandler([this](const LoopbackRequest &r) {
            const QByteArray key = r.method + ' ' + r.path();
            if (m_byMethod.contains(key))
                return m_byMethod.value(key);
            return f->answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
        f->answer("/kite/status", kActive);
    }
    void cleanup()
    {
        m_model.reset();
        f.reset();
    }

    // The two flags are independent: a stream reported as CONNECTED counts as streaming even when
    // the session is EXPIRED. The text has to match exactly, and data without the fields, or data
    // that is no object, still gives a status with both flags off and an empty login time.
    void statusFlags_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<QString>("loginTime");
        QTest::newRow("session and stream") << QByteArray(kActive) << true << true << "2026-12-18T08:47:12";
        QTest::newRow("session without stream")
            << QByteArray(R"({"apiStatus":"CONNECTED","websocketStatus":"DISCONNECTED"})") << true << false << "";
        QTest::newRow("no session") << QByteArray(kClosed) << false << false << "";
        QTest::newRow("stream without session")
            << QByteArray(R"({"apiStatus":"EXPIRED","websocketStatus":"CONNECTED"})") << false << true << "";
        QTest::newRow("case matters") << QByteArray(R"({"apiStatus":"connected","websocketStatus":"Connected"})")
                                      << false << false << "";
        QTest::newRow("nothing known") << QByteArray("{}") << false << false << "";
        QTest::newRow("not an object") << QByteArray("\"CONNECTED\"") << false << false << "";
    }
    void statusFlags()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, active);
        QFETCH(bool, streaming);
        QFETCH(QString, loginTime);
        answerStatus(status);
        QVERIFY(open());
        QVERIFY(m_model->status().has_value());
        QCOMPARE(m_model->bridgeActive(), active);
        QCOMPARE(m_model->streaming(), streaming);
        QCOMPARE(m_model->status()->loginTime, loginTime);
        // The secret may be left out only while a session is active; whether the stream runs does
        // not matter for this.
        QCOMPARE(m_model->secretRequired(), !active);
    }

    void keyFieldIsFilledFromTheStoredKeyOnly()
    {
        QVERIFY(!KiteBridgeModel(*f->rest, *f->auth).status().has_value()); // none before the first answer
        f->answer("/kite/status", R"({"apiStatus":"CONNECTED","websocketStatus":"CONNECTED","apiKey":"kq7demo",
                                      "apiSecret":"leaked"})");
        QVERIFY(open());
        QCOMPARE(m_model->apiKey(), QStringLiteral("kq7demo"));
        QCOMPARE(m_model->apiSecret(), QString()); // a secret in the answer is never filled in

        // A status without a key leaves what was typed.
        m_model->setApiKey(QStringLiteral("typed"));
        f->answer("/kite/status", R"({"apiStatus":"CONNECTED","websocketStatus":"CONNECTED","apiKey":""})");
        m_model->load();
        QVERIFY(waitLoaded());
        QCOMPARE(m_model->apiKey(), QStringLiteral("typed"));
    }

    // The same failure in two forms: an HTTP error, and a 200 whose envelope says success is
    // false. Both carry the same message, so one set of checks serves for both.
    void failedLoadKeepsTheOldStatusAndIsLogged_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << envelope(QJsonValue(), false, "Kite gateway down");
        QTest::newRow("declined") << 200 << envelope(QJsonValue(), false, "Kite gateway down");
    }
    void failedLoadKeepsTheOldStatusAndIsLogged()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QVERIFY(open());
        QVERIFY(m_model->bridgeActive());
        LogCapture log;
        f->answerRaw("/kite/status", body, status);
        m_model->load();
        QVERIFY(m_model->loading());
        QVERIFY(waitLoaded());
        QVERIFY(m_model->bridgeActive());
        QCOMPARE(m_model->status()->loginTime, QStringLiteral("2026-12-18T08:47:12"));
        QVERIFY2(LogCapture::lines.filter(QStringLiteral("[Kite] Fetch error: Kite gateway down")).size() == 1,
                 qPrintable(LogCapture::lines.join(u'\n')));
    }

    // The rule behind the sends column: the key must not be empty, and the secret may be empty
    // only while the bridge is active. Nothing is trimmed, so with a closed bridge the key " kq7 "
    // and a secret of one blank still go out.
    void commitRules_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("sends");
        QTest::newRow("active: key alone") << QByteArray(kActive) << "kq7new"
                                           << "" << true;
        QTest::newRow("active: key and secret") << QByteArray(kActive) << "kq7new"
                                                << "s3cr3t" << true;
        QTest::newRow("active: no key") << QByteArray(kActive) << ""
                                        << "s3cr3t" << false;
        QTest::newRow("closed: key alone") << QByteArray(kClosed) << "kq7new"
                                           << "" << false;
        QTest::newRow("closed: key and secret") << QByteArray(kClosed) << "kq7new"
                                                << "s3cr3t" << true;
        QTest::newRow("closed: blanks as typed") << QByteArray(kClosed) << " kq7 "
                                                 << " " << true;
        QTest::newRow("no status yet: secret needed") << QByteArray("null") << "kq7new"
                                                      << "" << false;
    }
    void commitRules()
    {
        QFETCH(QByteArray, status);
        QFETCH(QString, key);
        QFETCH(QString, secret);
        QFETCH(bool, sends);
        answerStatus(status);
        answerMethod("POST", "/kite/settings", envelope(QJsonValue(), true, "Saved"));
        QVERIFY(open());
        // Typed after open(), because a load that brings a stored key writes it into the field and
        // would replace this one.
        m_model->setApiKey(key);
        m_model->setApiSecret(secret);
        QCOMPARE(m_model->canCommit(), sends);
        // Called even when canCommit() is false, to show that commit() itself holds the request
        // back and does not leave that to the caller.
        QVERIFY(commitAndWait());
        QTRY_COMPARE(sent("POST", "/kite/settings"), sends ? 1 : 0);
        if (sends) {
            const QJsonObject body = f->lastBody("/kite/settings");
            // Compares the whole object, so an empty secret has to be sent as an empty string and
            // no further field may appear. The extra parentheses keep the macro from splitting the
            // braces at their commas.
            QCOMPARE(body, (QJsonObject{{"apiKey", key}, {"apiSecret", secret}}));
        }
    }

    void commitOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title"); // empty: no alert
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("saved") << 200 << envelope(QJsonValue(), true, "Saved") << "Configuration Saved"
                               << "Kite API credentials have been committed to the secure vault. You may now "
                                  "initialize the login sequence."
                               << true;
        // A decline inside a 200 answer is silent, with no alert and no reload, while a 400 or 500
        // does raise an alert.
        QTest::newRow("declined: nothing shown") << 200 << envelope(QJsonValue(), false, "Not now") << ""
                                                 << "" << false;
        QTest::newRow("refused with a message")
            << 400 << envelope(QJsonValue(), false, "apiSecret is required") << "Update Failed"
            << "apiSecret is required" << false;
        QTest::newRow("failed without a message") << 500 << QByteArray() << "Update Failed"
                                                  << "Request failed with status code 500" << false;
    }
    void commitOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, reloads);
        answerMethod("POST", "/kite/settings", body, status);
        QVERIFY(open());
        QSignalSpy alerts(m_model.get(), &KiteBridgeModel::alert);
        LogCapture log;
        m_model->setApiKey(QStringLiteral("kq7new"));
        m_model->setApiSecret(QStringLiteral("TopSecretValue42"));
        m_model->commit();
        QVERIFY(m_model->saving());
        QVERIFY(!m_model->canCommit()); // one save at a time
        // This calls commit() a second time while the first save is running. The call must be
        // ignored, or the counts of alerts and reloads below could double.
        QVERIFY(commitAndWait());
        // One GET comes from the load in open(); a successful save adds a second to fetch the new
        // status.
        QCOMPARE(sent("GET", "/kite/status"), reloads ? 2 : 1);
        if (title.isEmpty()) {
            QCOMPARE(alerts.size(), 0);
        } else {
            QCOMPARE(alerts.size(), 1);
            const auto alert = alerts.first().first().value<KiteAlert>();
            QCOMPARE(alert.title, title);
            QCOMPARE(alert.message, message);
            QCOMPARE(alert.danger, title != QLatin1String("Configuration Saved"));
        }
        for (const QString &line : LogCapture::lines)
            QVERIFY2(!line.contains(QStringLiteral("TopSecretValue42")), qPrintable(line));
    }

    // An address is opened only from a successful envelope with a non-empty string in data. The
    // other rows end in an alert: a 200 answer without a usable address gives a fixed reason,
    // while an HTTP error gives the server's message, or the status code when the body is empty.
    void loginStart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("opened"); // empty: an alert instead
        QTest::addColumn<QString>("reason");
        QTest::newRow("address") << 200
                                 << envelope(QStringLiteral("https://kite.zerodha.com/connect/login?v=3&api_key=kq7"))
                                 << "https://kite.zerodha.com/connect/login?v=3&api_key=kq7"
                                 << "";
        QTest::newRow("empty data") << 200 << envelope(QString()) << ""
                                    << "Backend failed to generate login URL";
        QTest::newRow("no data") << 200 << envelope(QJsonValue()) << ""
                                 << "Backend failed to generate login URL";
        QTest::newRow("declined") << 200 << envelope(QStringLiteral("https://x.example"), false, "No key") << ""
                                  << "Backend failed to generate login URL";
        QTest::newRow("refused") << 409 << envelope(QJsonValue(), false, "Store the Kite API key first") << ""
                                 << "Store the Kite API key first";
        QTest::newRow("failed without a message") << 502 << QByteArray() << ""
                                                  << "Request failed with status code 502";
    }
    void loginStart()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, opened);
        QFETCH(QString, reason);
        f->answerRaw("/kite/auth/login", body, status);
        QVERIFY(open());
        QSignalSpy alerts(m_model.get(), &KiteBridgeModel::alert);
        QSignalSpy addresses(m_model.get(), &KiteBridgeModel::openAddress);
        m_model->startLogin();
        // The answer comes later, so this polls until a signal has arrived. Summing both spies
        // covers either result, and a sum of 1 means that the other signal was not emitted as
        // well.
        QTRY_COMPARE(alerts.size() + addresses.size(), 1);
        if (!opened.isEmpty()) {
            QCOMPARE(addresses.first().first().toUrl(), QUrl(opened));
        } else {
            QCOMPARE(
                alerts.first().first().value<KiteAlert>(),
                (KiteAlert{"Authentication Error", "Failed to generate Kite Connect login session: " + reason, true}));
        }
    }

    // Only the exact words success and error give an alert. Success ignores the message passed in,
    // error shows it or a fixed text when it is empty, and the other values tried, SUCCESS in
    // capitals included, give none.
    void callbackOutcome_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title"); // empty: nothing
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("danger");
        QTest::newRow("success") << "success"
                                 << "ignored"
                                 << "Bridge Connection Successful"
                                 << "Your Zerodha Kite session has been successfully established. Market data "
                                    "synchronization is now active."
                                 << false;
        QTest::newRow("error with message") << "error"
                                            << "Token exchange failed"
                                            << "Bridge Connection Failed"
                                            << "Token exchange failed" << true;
        QTest::newRow("error without message")
            << "error"
            << ""
            << "Bridge Connection Failed"
            << "An unknown error occurred during the Kite Connect authentication flow." << true;
        QTest::newRow("other status") << "pending"
                                      << "x"
                                      << ""
                                      << "" << false;
        QTest::newRow("case matters") << "SUCCESS"
                                      << ""
                                      << ""
                                      << "" << false;
        QTest::newRow("none") << ""
                              << ""
                              << ""
                              << "" << false;
    }
    void callbackOutcome()
    {
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QFETCH(bool, danger);
        const std::optional<KiteAlert> alert = KiteAlert::forCallback(status, message);
        QCOMPARE(alert.has_value(), !title.isEmpty());
        if (alert)
            QCOMPARE(*alert, (KiteAlert{title, shown, danger}));
    }

    void aReaderSendsNothing()
    {
        QVERIFY(open({QStringLiteral("KITE_READ")}));
        QVERIFY(!m_model->canManage());
        m_model->setApiKey(QStringLiteral("kq7new"));
        m_model->setApiSecret(QStringLiteral("s3cr3t"));
        // Key and secret are filled and the bridge is active, so the missing right is what has to
        // hold the commit back.
        QVERIFY(!m_model->canCommit());
        m_model->commit();
        m_model->startLogin();
        // That nothing happens cannot be polled for, so a wrongly sent request gets a short time
        // to reach the server before the counts are read.
        QTest::qWait(50);
        QCOMPARE(sent("POST", "/kite/settings"), 0);
        QCOMPARE(sent("GET", "/kite/auth/login"), 0);
        QVERIFY(!f->rest->forcedLogoutTriggered());
    }
};

QTEST_GUILESS_MAIN(TestKiteBridge)
#include "tst_kite.moc"
