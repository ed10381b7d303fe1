// The app update view's logic against a scripted server: the release record, the registry rows and the active
// record behind the status line and footer, the form with its code fields and marks, publishing with its reset
// and refusals, switching and deleting records, and a reader who sends nothing but the list.

#include "app/appupdate/appupdatemodel.h"
#include "app/appupdate/releaseform.h"
#include "app/appupdate/releaserecord.h"
#include "app/table/kittablemodel.h"

#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// Addresses use JSON's "\/" escape: moc would take a "//" inside a raw string for a comment.
const char *kRecords = R"json([
    {"id":4,"latestVersion":"2.4.1","latestVersionCode":241,"minVersion":"2.3.0","minVersionCode":230,
     "storeUrl":"https:\/\/downloads.quorvex.in/terminal/QuorvexSetup-2.4.1.exe","updateMessage":"Faster charts",
     "forceUpdate":false,"active":false,"createdAt":"2026-12-10T18:30:00"},
    {"id":3,"latestVersion":"2.4.0","latestVersionCode":"240","minVersion":"2.2.0","minVersionCode":220,
     "storeUrl":"https:\/\/downloads.quorvex.in/terminal/QuorvexSetup-2.4.0.exe","updateMessage":"",
     "forceUpdate":true,"active":true,"createdAt":"2026-11-02T09:05:00"},
    {"id":2,"latestVersion":"2.3.0","latestVersionCode":230,"minVersion":"2.0.0","minVersionCode":200,
     "storeUrl":"ftp:\/\/mirror.quorvex.in/QuorvexSetup-2.3.0.exe","forceUpdate":false,"active":true}
])json";

using Field = AppUpdateModel::Field;

} // namespace

// Runs the update view's model against a loopback server whose answers each test scripts. init()
// installs a handler that looks first for an answer by method and path, then for one by path
// alone, and otherwise sends a 404. open() signs in, builds the model and waits for its first
// list, so answers for that load must be set before it and answers for later requests may follow.
// The tests then change the form or a record, wait for the reply, and compare the model's state,
// its signals and the requests the server received.
class TestAppUpdate : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    // Declared after f so that it is destroyed first, because the model is built on f->rest.
    // cleanup() resets the two in the same order.
    std::unique_ptr<AppUpdateModel> m_model;
    /// Answers by method and path ("POST /api/app-updates"), before the run's answers by path.
    QHash<QByteArray, LoopbackResponse> m_byMethod;

    // Gives the sign-in and the model the same rights. True means that the first load has ended,
    // not that it succeeded: loading() also turns false after a refused request.
    bool open(bool canManage = true)
    {
        const QStringList codes = canManage
            ? QStringList{QStringLiteral("APP_UPDATE_READ"), QStringLiteral("APP_UPDATE_MANAGE")}
            : QStringList{QStringLiteral("APP_UPDATE_READ")};
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), codes))
            return false;
        m_model = std::make_unique<AppUpdateModel>(*f->rest, canManage);
        // Checks the table model's signals and indexes throughout the test and reports a breach as
        // a test failure. It has the model as its parent and is deleted with it.
        new QAbstractItemModelTester(m_model->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_model.get());
        m_model->load();
        return QTest::qWaitFor([this] { return !m_model->loading(); }, 10000);
    }
    // The path is given without "/api", as in requestsTo(): "PUT" and "/app-updates/4/toggle"
    // become the key "PUT /api/app-updates/4/toggle". A second call for the same key replaces the
    // first answer.
    void answerMethod(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body)
    {
        m_byMethod.insert(method + " /api" + path, LoopbackResponse{status, body, 0});
    }
    // The list and the publication share one path, so requests have to be told apart by method as
    // well.
    int sent(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : f->requestsTo(path))
            n += r.method == method ? 1 : 0;
        return n;
    }
    // open() accounts for the first load, so 2 means the model has reloaded and 1 means it has
    // not.
    int loads() const { return sent("GET", "/app-updates"); }
    /// The body of the last POST /app-updates.
    QJsonObject postedBody() const
    {
        QJsonObject body;
        // Each POST overwrites the one before it, which leaves the last. Without a POST the result
        // is an empty object.
        for (const LoopbackRequest &r : f->requestsTo("/app-updates")) {
            if (r.method == "POST")
                body = QJsonDocument::fromJson(r.body).object();
        }
        return body;
    }
    /// Every request but the list's and the sign-in's.
    int writes() const
    {
        int n = 0;
        // The conditional binds more loosely than && and !=, so the whole test decides whether 1
        // or 0 is added.
        for (const LoopbackRequest &r : f->server.requests())
            n += r.method != "GET" && !r.path().endsWith("/auth/login") ? 1 : 0;
        return n;
    }
    // Finds the row by the record's id, which the table holds as text, so a test does not depend
    // on the row's position.
    QString cell(qint64 id, int column) const
    {
        return m_model->table()->index(m_model->table()->rowOf(QString::number(id)), column).data().toString();
    }
    QList<qint64> ids() const
    {
        QList<qint64> out;
        // A record without an id would show up as 0 in the comparison instead of being skipped.
        for (const ReleaseRecord &r : m_model->records())
            out.append(r.id.value_or(0));
        return out;
    }
    /// Publishes and waits for the answer to be handled.
    bool publishAndSettle()
    {
        // A publication refused on the spot sends nothing, so there is no answer to wait for. True
        // says only that the request was sent and answered; a refusal by the server also gives
        // true.
        if (!m_model->publish())
            return false;
        return QTest::qWaitFor([this] { return !m_model->publishing(); }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        // The test object outlives each test, so answers left from the previous one would
        // otherwise still apply.
        m_byMethod.clear();
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/app-updates", kRecords);
        // Looks the answers up at the time of each request, which lets a test change them after
        // open().
        f->server.setHandler([this](const LoopbackRequest &r) {
            const QByteArray key = r.method + ' ' + r.path();
            if (m_byMethod.contains(key))
                return m_byMethod.value(key);
            return f->answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
    }
    void cleanup()
    {
        m_model.reset();
        f.reset();
    }

    void readsTheRecordTolerantly()
    {
        // Each field comes in an unusual form: the id and a code as text, a version as a number, a
        // code with a fraction (3.9 is cut to 3), a flag as text and the date as an array. The
        // array has no seconds, and they are filled in as 00.
        const ReleaseRecord r = ReleaseRecord::fromJson(
            ScriptedRun<>::json(R"({"id":"7","latestVersion":109,"latestVersionCode":"12","minVersionCode":3.9,
                                    "active":"true","createdAt":[2026,12,1,10,15]})")
                .toObject());
        QCOMPARE(r.id, std::optional<qint64>(7));
        QCOMPARE(r.latestVersion, QStringLiteral("109"));
        QCOMPARE(r.latestVersionCode, 12);
        QCOMPARE(r.minVersionCode, 3);
        QVERIFY(r.active);
        // An absent forceUpdate reads as false, although the form for a new release starts with it
        // set.
        QVERIFY(!r.forceUpdate);
        QCOMPARE(r.createdAt, QStringLiteral("2026-12-01T10:15:00"));
        QVERIFY(!ReleaseRecord::fromJson({}).active); // a record that does not say so is not in force
    }

    void registryRows_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QStringList>("cells"); // status, version, min, policy
        QTest::addColumn<bool>("opensPayload");
        QTest::newRow("standby, optional")
            << qint64(4) << QStringList{"STBY", "v2.4.1 (241)", "v2.3.0 (230)", "OPTIONAL"} << true;
        // This record sends its code as the text "240", yet the cell must look the same as for a
        // numeric code.
        QTest::newRow("active, forced, code as text")
            << qint64(3) << QStringList{"ACTIVE", "v2.4.0 (240)", "v2.2.0 (220)", "FORCED"} << true;
        // An ftp address is kept in the record, but payloadUrl() gives an invalid URL for it, so
        // there is nothing to open.
        QTest::newRow("not an http address")
            << qint64(2) << QStringList{"ACTIVE", "v2.3.0 (230)", "v2.0.0 (200)", "OPTIONAL"} << false;
    }
    void registryRows()
    {
        QFETCH(qint64, id);
        QFETCH(QStringList, cells);
        QFETCH(bool, opensPayload);
        QVERIFY(open());
        QCOMPARE(ids(), (QList<qint64>{4, 3, 2})); // the server's order
        QCOMPARE(m_model->totalText(), QStringLiteral("Total Records: 3"));
        const QStringList shown{cell(id, AppUpdateModel::StatusColumn), cell(id, AppUpdateModel::VersionColumn),
                                cell(id, AppUpdateModel::MinColumn), cell(id, AppUpdateModel::PolicyColumn)};
        QCOMPARE(shown, cells);
        QCOMPARE(m_model->payloadUrl(id).isValid(), opensPayload);
    }

    void deployedAt()
    {
        QCOMPARE(AppUpdateModel::deployedText(QString()), QStringLiteral("---"));
        QCOMPARE(AppUpdateModel::deployedText(QStringLiteral("soon")), QStringLiteral("---"));
        // The server's text carries no zone and is taken as local time. The expected text is
        // formatted with the system locale too, so the test does not depend on the machine's
        // settings.
        const QDateTime at(QDate(2026, 11, 2), QTime(9, 5));
        QCOMPARE(AppUpdateModel::deployedText(QStringLiteral("2026-11-02T09:05:00")),
                 QLocale::system().toString(at, QLocale::ShortFormat));
    }

    void statusLineNamesTheFirstActive_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("footer");
        // Records 3 and 2 are both active and 3 comes first in the list. Record 4 stands before
        // them but is on standby, so it is passed over.
        QTest::newRow("two active: the first in list order")
            << QByteArray(kRecords) << QStringLiteral("POLICY ACTIVE") << QStringLiteral("Active: v2.4.0 (Code 240)");
        QTest::newRow("none active") << QByteArray(R"([{"id":1,"latestVersion":"1.0.0","active":false}])")
                                     << QStringLiteral("STALE STATE") << QStringLiteral("No Policy Deployed");
        QTest::newRow("empty") << QByteArray("[]") << QStringLiteral("STALE STATE")
                               << QStringLiteral("No Policy Deployed");
    }
    void statusLineNamesTheFirstActive()
    {
        QFETCH(QByteArray, list);
        QFETCH(QString, status);
        QFETCH(QString, footer);
        // Has to come before open(), which makes the load that reads it.
        f->answer("/app-updates", list.constData());
        QVERIFY(open());
        QCOMPARE(m_model->statusText(), status);
        QCOMPARE(m_model->footerText(), footer);
    }

    void aFailedLoadKeepsTheList()
    {
        QVERIFY(open());
        // Set only after open(), so the first load fills the list and the second one fails.
        answerMethod("GET", "/app-updates", 500, envelope(QJsonValue(), false, "Registry unavailable"));
        // Must be announced before the message is logged. It also acts as a check, since Qt Test
        // fails a test whose expected message never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fetch error: Registry unavailable")));
        m_model->load();
        QVERIFY(m_model->loading());
        QTRY_VERIFY(!m_model->loading());
        QCOMPARE(ids(), (QList<qint64>{4, 3, 2}));
        QCOMPARE(m_model->table()->dataRowCount(), 3);
    }

    void codeFieldsReadWholeNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        QTest::newRow("digits") << QStringLiteral("42") << 42;
        QTest::newRow("letters give 0") << QStringLiteral("abc") << 0;
        QTest::newRow("a number then letters") << QStringLiteral("12abc") << 12;
        QTest::newRow("blanks first") << QStringLiteral("  7") << 7;
        QTest::newRow("a fraction stops at the point") << QStringLiteral("3.9") << 3;
        QTest::newRow("a sign is read") << QStringLiteral("-5") << -5;
        QTest::newRow("empty") << QString() << 0;
        // A number too large for an int stops at the largest int, 2147483647, and neither wraps
        // round nor falls back to 0.
        QTest::newRow("beyond the int range") << QStringLiteral("99999999999") << 2147483647;
    }
    void codeFieldsReadWholeNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(int, sent);
        answerMethod("POST", "/app-updates", 200, envelope(QJsonObject{{"id", 9}}));
        QVERIFY(open());
        m_model->setText(Field::MinVersionCode, typed);
        m_model->setText(Field::LatestVersionCode, typed);
        // publish() does not check the marks: it goes ahead with an empty address and, in some
        // rows, with empty codes. Only submit() checks them.
        QVERIFY(publishAndSettle());
        const QJsonObject body = postedBody();
        // The fallback of -99 keeps a missing or non-numeric value apart from the 0 that some rows
        // expect.
        QCOMPARE(body.value("minVersionCode").toInteger(-99), qint64(sent));
        QCOMPARE(body.value("latestVersionCode").toInteger(-99), qint64(sent));
        // The code must travel as a JSON number, not as the text typed into the field.
        QVERIFY(body.value("minVersionCode").isDouble());
    }

    void aCodeFieldShowsItsNumberWhenLeft()
    {
        QVERIFY(open());
        m_model->setText(Field::MinVersionCode, QStringLiteral("12abc"));
        QCOMPARE(m_model->form().minVersionCode, QStringLiteral("12abc")); // as typed while editing
        // Settling replaces the typed text with the number that would be sent: "12abc" becomes
        // "12".
        m_model->settleCode(Field::MinVersionCode);
        QCOMPARE(m_model->form().minVersionCode, QStringLiteral("12"));
        m_model->setText(Field::StoreUrl, QStringLiteral("12abc"));
        m_model->settleCode(Field::StoreUrl); // not a code field
        QCOMPARE(m_model->form().storeUrl, QStringLiteral("12abc"));
    }

    void publishingSendsTheFormAndResetsIt()
    {
        answerMethod("POST", "/app-updates", 200, envelope(QJsonObject{{"id", 9}}, true, "Release published"));
        QVERIFY(open());
        QCOMPARE(m_model->form(), ReleaseForm()); // the view opens on the defaults
        m_model->setText(Field::LatestVersion, QStringLiteral("2.5.0"));
        m_model->setText(Field::LatestVersionCode, QStringLiteral("250"));
        m_model->setText(Field::MinVersion, QStringLiteral("2.4.0"));
        m_model->setText(Field::MinVersionCode, QStringLiteral("240"));
        m_model->setText(Field::StoreUrl, QStringLiteral("https://downloads.quorvex.in/QuorvexSetup-2.5.0.exe"));
        m_model->setText(Field::UpdateMessage, QStringLiteral("Order book depth\nBug fixes"));
        // The default is true. Sending false here lets the check after publishing show that the
        // flag is reset as well.
        m_model->setForceUpdate(false);
        QSignalSpy published(m_model.get(), &AppUpdateModel::published);
        QSignalSpy failed(m_model.get(), &AppUpdateModel::failed);

        QVERIFY(m_model->publish());
        // publish() returns before the answer arrives, so the lock can be seen here, ahead of the
        // event loop's next turn.
        QVERIFY(m_model->publishing());
        QVERIFY(!m_model->canPublish());
        QVERIFY(!m_model->publish()); // one publication at a time
        QTRY_COMPARE(published.count(), 1);
        QCOMPARE(sent("POST", "/app-updates"), 1);
        // The comparison covers the whole object, so a missing or an additional field fails it;
        // the order of the keys plays no part. The active flag goes out as true although the test
        // never sets it.
        const QJsonObject expected{{"latestVersion", "2.5.0"},
                                   {"latestVersionCode", 250},
                                   {"minVersion", "2.4.0"},
                                   {"minVersionCode", 240},
                                   {"storeUrl", "https://downloads.quorvex.in/QuorvexSetup-2.5.0.exe"},
                                   {"updateMessage", "Order book depth\nBug fixes"},
                                   {"forceUpdate", false},
                                   {"active", true}};
        QCOMPARE(postedBody(), expected);

        // The defaults again: "1.0.0", 1, "1.0.0", 1, no address or changelog, forced.
        const ReleaseForm &form = m_model->form();
        QCOMPARE(form.latestVersion, QStringLiteral("1.0.0"));
        QCOMPARE(form.latestVersionCode, QStringLiteral("1"));
        QCOMPARE(form.minVersion, QStringLiteral("1.0.0"));
        QCOMPARE(form.minVersionCode, QStringLiteral("1"));
        QVERIFY(form.storeUrl.isEmpty() && form.updateMessage.isEmpty());
        QVERIFY(form.forceUpdate);
        // One load from open() and one started by the publication. The reload needs its own wait,
        // since published() may come before the server has seen the second GET.
        QTRY_COMPARE(loads(), 2);
        QCOMPARE(failed.count(), 0);
    }

    void refusedPublication_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("alert"); // empty: nothing shown
        QTest::newRow("refused with a message")
            << 400 << envelope(QJsonValue(), false, "Field 'storeUrl' must be an http or https address")
            << QStringLiteral("Field 'storeUrl' must be an http or https address");
        // With an empty body there is no envelope to take a message from, so the alert falls back
        // to a text built from the status code.
        QTest::newRow("no message: the transport's text")
            << 503 << QByteArray() << QStringLiteral("Request failed with status code 503");
        // The answer is a 200 whose envelope says no success. Nothing is published and no failure
        // is signalled, but the warning is still logged.
        QTest::newRow("2xx without success: nothing") << 200 << envelope(QJsonValue(), false, "Not today") << QString();
    }
    void refusedPublication()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, alert);
        answerMethod("POST", "/app-updates", status, body);
        QVERIFY(open());
        m_model->setText(Field::LatestVersion, QStringLiteral("9.9.9"));
        QSignalSpy failed(m_model.get(), &AppUpdateModel::failed);
        QSignalSpy published(m_model.get(), &AppUpdateModel::published);
        // Expected in all three rows, the silent one included, so there the log is the only trace
        // of the refusal.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Publish error:")));
        QVERIFY(publishAndSettle());
        if (alert.isEmpty()) {
            QCOMPARE(failed.count(), 0);
        } else {
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Publication Failed"));
            QCOMPARE(failed.at(0).at(1).toString(), alert);
        }
        QCOMPARE(published.count(), 0);
        QCOMPARE(m_model->form().latestVersion, QStringLiteral("9.9.9")); // kept as typed
        // A refused publication changes nothing on the server, so the list is not fetched again.
        QCOMPARE(loads(), 1);
        // The lock of the running publication has to be released after a refusal too, or the user
        // could not try again.
        QVERIFY(m_model->canPublish());
    }

    void anEmptyVersionCannotBePublished()
    {
        QVERIFY(open());
        m_model->setText(Field::LatestVersion, QString());
        // An empty version stops both ways of sending: publish() refuses just as submit() does.
        QVERIFY(!m_model->canPublish());
        QVERIFY(!m_model->publish());
        QVERIFY(!m_model->submit());
        // Gives a request sent by mistake 50 ms to reach the server. Counting at once could miss
        // it.
        QTest::qWait(50);
        QCOMPARE(writes(), 0);
        m_model->setText(Field::LatestVersion, QStringLiteral("1"));
        QVERIFY(m_model->canPublish());
    }

    void enterChecksTheMarks_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stopsAt"); // -1: publishes
        // The changelog is the one field emptied here, and it is not required, so the form still
        // goes out.
        QTest::newRow("all filled") << Field::UpdateMessage << QString() << -1;
        QTest::newRow("empty code") << Field::LatestVersionCode << QString() << int(Field::LatestVersionCode);
        // Blanks alone count as an empty field.
        QTest::newRow("blank min version") << Field::MinVersion << QStringLiteral("  ") << int(Field::MinVersion);
        QTest::newRow("empty address") << Field::StoreUrl << QString() << int(Field::StoreUrl);
        QTest::newRow("no scheme") << Field::StoreUrl << QStringLiteral("downloads.quorvex.in/setup.exe")
                                   << int(Field::StoreUrl);
        QTest::newRow("not http") << Field::StoreUrl << QStringLiteral("ftp://downloads.quorvex.in/setup.exe")
                                  << int(Field::StoreUrl);
        // The scheme is right, but nothing stands between the second and third slash, so the
        // address has no host.
        QTest::newRow("no host") << Field::StoreUrl << QStringLiteral("https:///setup.exe") << int(Field::StoreUrl);
        // The mark only asks for some text in a code field. The letters pass and are then sent as
        // 0, as codeFieldsReadWholeNumbers() shows.
        QTest::newRow("letters in a code pass the mark") << Field::MinVersionCode << QStringLiteral("abc") << -1;
    }
    void enterChecksTheMarks()
    {
        QFETCH(Field, field);
        QFETCH(QString, text);
        QFETCH(int, stopsAt);
        answerMethod("POST", "/app-updates", 200, envelope(QJsonObject{{"id", 9}}));
        QVERIFY(open());
        // The form starts without an address, which would stop every row at StoreUrl. A valid one
        // goes in first, and the row's own text is set after it so that it can replace it.
        m_model->setText(Field::StoreUrl, QStringLiteral("https://downloads.quorvex.in/QuorvexSetup.exe"));
        m_model->setText(field, text);
        QSignalSpy invalid(m_model.get(), &AppUpdateModel::invalidField);
        const bool sentIt = m_model->submit();
        QCOMPARE(sentIt, stopsAt < 0);
        if (stopsAt >= 0) {
            QCOMPARE(invalid.count(), 1);
            // The signal names the field that failed, so the view can point to it.
            QCOMPARE(int(invalid.at(0).at(0).value<Field>()), stopsAt);
            QTest::qWait(50);
            QCOMPARE(writes(), 0);
        } else {
            // submit() returns as soon as the request is on its way, so the server's count has to
            // be waited for.
            QTRY_COMPARE(sent("POST", "/app-updates"), 1);
        }
    }

    void toggleAndDeleteReload_data()
    {
        QTest::addColumn<bool>("toggle");
        QTest::newRow("toggle") << true;
        QTest::newRow("delete") << false;
    }
    void toggleAndDeleteReload()
    {
        QFETCH(bool, toggle);
        // Both answers are set for either row; the flag decides which one is asked for.
        answerMethod("PUT", "/app-updates/4/toggle", 200, envelope(QJsonObject{{"id", 4}, {"active", true}}));
        answerMethod("DELETE", "/app-updates/4", 200, envelope(QJsonValue()));
        QVERIFY(open());
        QVERIFY(toggle ? m_model->toggle(4) : m_model->remove(4));
        // The record is marked busy as soon as the call returns, before an answer can have come
        // in.
        QVERIFY(m_model->isBusy(4));
        QVERIFY(!(toggle ? m_model->toggle(4) : m_model->remove(4))); // busy: not sent twice
        // No record has the id 77, so the refusal comes from the missing record and not from the
        // busy mark, which is on 4.
        QVERIFY(!m_model->toggle(77));                                // unknown
        QTRY_COMPARE(loads(), 2);
        // The mark must be gone once the reload is under way, or the record would stay locked
        // after a successful change.
        QVERIFY(!m_model->isBusy(4));
        if (toggle) {
            QCOMPARE(sent("PUT", "/app-updates/4/toggle"), 1);
            QVERIFY(f->requestsTo("/app-updates/4/toggle").at(0).body.isEmpty()); // no body
        } else {
            QCOMPARE(sent("DELETE", "/app-updates/4"), 1);
        }
    }

    void failedWritesKeepTheList_data()
    {
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QString>("title");
        QTest::newRow("toggle") << true << QStringLiteral("Operation Failed");
        QTest::newRow("delete") << false << QStringLiteral("Delete Failed");
    }
    void failedWritesKeepTheList()
    {
        QFETCH(bool, toggle);
        QFETCH(QString, title);
        // Both writes go to record 3, which is active, so a status switched too early would show
        // in its cell.
        answerMethod("PUT", "/app-updates/3/toggle", 409, envelope(QJsonValue(), false, "Registry is locked"));
        answerMethod("DELETE", "/app-updates/3", 409, envelope(QJsonValue(), false, "Registry is locked"));
        QVERIFY(open());
        QSignalSpy failed(m_model.get(), &AppUpdateModel::failed);
        // Tied to the end of the message only, so one pattern fits the toggle's warning and the
        // delete's, whatever stands before "error:".
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("error: Registry is locked$")));
        QVERIFY(toggle ? m_model->toggle(3) : m_model->remove(3));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), title);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("Registry is locked"));
        QCOMPARE(ids(), (QList<qint64>{4, 3, 2}));
        // The cell still shows the server's last known state: the model does not switch the status
        // ahead of a confirmed answer.
        QCOMPARE(cell(3, AppUpdateModel::StatusColumn), QStringLiteral("ACTIVE"));
        QVERIFY(!m_model->isBusy(3));
        // No reload follows a refused write, so the only load is the one from open().
        QCOMPARE(loads(), 1);
    }

    void aReaderSendsOnlyTheList()
    {
        QVERIFY(open(false));
        QVERIFY(!m_model->canManage());
        QCOMPARE(m_model->table()->dataRowCount(), 3);
        // The form holds its default version, so the refusal is due to the missing right and not
        // to an empty field.
        QVERIFY(!m_model->canPublish());
        QVERIFY(!m_model->publish());
        QVERIFY(!m_model->submit());
        // Record 3 is in the list and not busy, which leaves the missing right as the reason for
        // the refusal.
        QVERIFY(!m_model->toggle(3));
        QVERIFY(!m_model->remove(3));
        QTest::qWait(50);
        QCOMPARE(writes(), 0);
    }
};

// The model needs an event loop for its requests but no windows, so a core application is enough
// and the test runs without a display.
QTEST_GUILESS_MAIN(TestAppUpdate)
#include "tst_appupdate.moc"
