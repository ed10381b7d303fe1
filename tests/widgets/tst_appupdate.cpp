// The app update view offscreen, built by the workspace's view factory and hosted in the bottom panel of a window,
// against a scripted server: the frame, status line, registry and footer; the publish button disabled with an
// empty version; Enter in a field checking the marks and publishing; switching a record and its refusal; deleting
// asked first (cancel sends nothing); "View Payload" handing only web addresses to the browser; and a reader who
// sees the registry without any way to change it.

#include "admin/appupdate/appupdateview.h"
#include "app/appupdate/appupdatemodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggleswitch.h"

#include "bottomviewhost.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Addresses use JSON's "\/" escape: moc would take a "//" inside a raw string for a comment.
const char *kRecords = R"json([
    {"id":4,"latestVersion":"2.4.1","latestVersionCode":241,"minVersion":"2.3.0","minVersionCode":230,
     "storeUrl":"https:\/\/downloads.quorvex.in/terminal/QuorvexSetup-2.4.1.exe","forceUpdate":false,
     "active":false,"createdAt":"2026-12-10T18:30:00"},
    {"id":3,"latestVersion":"2.4.0","latestVersionCode":240,"minVersion":"2.2.0","minVersionCode":220,
     "storeUrl":"https:\/\/downloads.quorvex.in/terminal/QuorvexSetup-2.4.0.exe","forceUpdate":true,
     "active":true,"createdAt":"2026-11-02T09:05:00"},
    {"id":2,"latestVersion":"2.3.0","latestVersionCode":230,"minVersion":"2.0.0","minVersionCode":200,
     "storeUrl":"javascript:alert(1)","forceUpdate":false,"active":true}
])json";

/// With QUORVEX_SCREENSHOTS set to a folder, the window is saved there as a PNG for a look.
void shoot(QWidget *widget, const QString &name)
{
    // Unset or empty means no picture is taken, so the tests do not depend on it.
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (!dir.isEmpty())
        widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

using Action = ReleaseCellDelegate::Action;
using Field = AppUpdateModel::Field;

// The first code is enough to see the registry; the second brings the publishing form and the
// actions that change records.
const QStringList kManage{QStringLiteral("APP_UPDATE_READ"), QStringLiteral("APP_UPDATE_MANAGE")};

} // namespace

// A test scripts any extra answers, calls open(), works the view with mouse and key events, and
// then checks the widgets together with the requests the loopback server has recorded. init() and
// cleanup() give each test its own server run and window, so request counts start from zero and
// can be compared exactly.
class TestAppUpdateView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    BottomViewHost<> m_host;
    // Set by open() and cleared in cleanup(), so the helpers that use it may be called only after
    // open() has succeeded.
    AppUpdateView *m_view = nullptr;
    QList<QUrl> m_opened;
    /// Answers by method and path ("POST /api/app-updates"), before the run's answers by path.
    QHash<QByteArray, LoopbackResponse> m_byMethod;

    // Signs in with the given permission codes, opens the view and waits until its first load has
    // ended. It returns false on failure instead of using QVERIFY, which would leave just this
    // helper and let the test carry on; callers therefore wrap it in QVERIFY. Answers needed for
    // the first load must be scripted beforehand.
    bool open(const QStringList &codes = kManage)
    {
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), codes))
            return false;
        m_view = qobject_cast<AppUpdateView *>(m_host.open(*f, QStringLiteral("app-update"), 380));
        if (!m_view)
            return false;
        // Checks the table model's consistency whenever the model signals a change, and reports a
        // breach as a test failure. The view is its parent, so it is deleted along with the view.
        new QAbstractItemModelTester(m_view->model()->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_view);
        return QTest::qWaitFor([this] { return !m_view->model()->loading(); }, 10000);
    }
    void answerMethod(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body)
    {
        // The key has to match the one the server handler builds. For example, "PUT" and
        // "/app-updates/3/toggle" become "PUT /api/app-updates/3/toggle".
        m_byMethod.insert(method + " /api" + path, LoopbackResponse{status, body, 0});
    }
    int sent(const QByteArray &method, const QByteArray &path) const
    {
        // Listing and publishing share the path /app-updates, so counting by path alone would mix
        // the GETs with the POSTs.
        int n = 0;
        for (const LoopbackRequest &r : f->requestsTo(path))
            n += r.method == method ? 1 : 0;
        return n;
    }
    /// Every request but the list's and the sign-in's.
    int writes() const
    {
        int n = 0;
        // Counts by exclusion, so an unexpected PUT or DELETE to some other path shows up as well.
        // The sign-in is left out because open() sends it in each test.
        for (const LoopbackRequest &r : f->server.requests())
            n += r.method != "GET" && !r.path().endsWith("/auth/login") ? 1 : 0;
        return n;
    }
    template <typename T>
    T *find(const QString &name) const
    {
        return m_host.window->findChild<T *>(name);
    }
    QString text(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        // A missing label gives a text that names it, so the comparison fails with a readable
        // message instead of a null pointer crash.
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    KitButton *publishButton() const { return find<KitButton>(QStringLiteral("appUpdatePublish")); }
    /// Moves the pointer over the row (its actions show) and clicks the button.
    void click(qint64 id, Action action)
    {
        // The rectangle is in viewport coordinates, which is why both mouse events go to the
        // viewport and not to the table itself.
        const QRect rect = m_view->buttonRect(id, action);
        QTest::mouseMove(m_view->table()->viewport(), rect.center());
        QTest::mouseClick(m_view->table()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    /// No dialog layer covers the window any more (a closing dialog keeps its layer while it fades out, and
    /// clicks land on it).
    bool dialogsGone() const
    {
        // Waits up to five seconds and returns false if a layer is still visible then. With no
        // layers at all, none_of is true at once.
        return QTest::qWaitFor(
            [this] {
                const auto layers = m_host.window->findChildren<OverlayLayer *>();
                return std::none_of(layers.cbegin(), layers.cend(),
                                    [](const OverlayLayer *l) { return l->isVisible(); });
            },
            5000);
    }
    void retype(QLineEdit *edit, const QString &text)
    {
        // Goes through key events because setText() would not emit textEdited, which a real user's
        // typing does. An empty text is allowed and simply leaves the field cleared.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

private Q_SLOTS:
    // The theme belongs to the application object, so applying it once before the first view is
    // enough for the whole class.
    void initTestCase() { Theme::apply(*qApp); }
    void init()
    {
        m_byMethod.clear();
        m_opened.clear();
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/app-updates", kRecords);
        // Both tables are read when a request arrives, so a test can add answers after this point.
        // The method table goes first: without it a POST to /api/app-updates would get the list
        // that was scripted for the GET. An unknown path gets a 404 with a failure envelope.
        f->server.setHandler([this](const LoopbackRequest &r) {
            const QByteArray key = r.method + ' ' + r.path();
            if (m_byMethod.contains(key))
                return m_byMethod.value(key);
            return f->answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
        m_host.openUrl = [this](const QUrl &url) { m_opened.append(url); };
    }
    void cleanup()
    {
        // The order matters: the pointer is dropped before the window goes, and the window closes
        // before the run is destroyed, because the view was opened on that run.
        m_view = nullptr;
        m_host.close();
        f.reset();
    }

    void showsTheFormTheRegistryAndTheStatus()
    {
        QVERIFY(open());
        QCOMPARE(m_view->panel()->title(), QStringLiteral("App Distribution & Version Control"));
        QCOMPARE(m_view->panel()->subtitle(), QStringLiteral("CORE TRADING SYSTEM DEPLOYMENT MANAGEMENT"));
        QCOMPARE(text("appUpdateStatusText"), QStringLiteral("POLICY ACTIVE"));
        QCOMPARE(text("appUpdateTotal"), QStringLiteral("Total Records: 3"));
        // Records 3 and 2 are both active, and the footer names 3, which comes first and has the
        // higher code (240 against 230). Record 4 is newer still, at 241, but inactive, so it is
        // passed over.
        QCOMPARE(text("appUpdateFooterText"), QStringLiteral("Active: v2.4.0 (Code 240)"));
        QCOMPARE(m_view->table()->model()->rowCount(), 3);
        QCOMPARE(m_view->field(Field::LatestVersion)->text(), QStringLiteral("1.0.0"));
        QCOMPARE(m_view->field(Field::LatestVersionCode)->text(), QStringLiteral("1"));
        QCOMPARE(m_view->field(Field::LatestVersion)->placeholderText(), QStringLiteral("e.g. 1.0.9"));
        QVERIFY(find<ToggleSwitch>(QStringLiteral("appUpdateForce"))->isChecked());
        QVERIFY(publishButton()->isVisible() && publishButton()->isEnabled());
        QCOMPARE(publishButton()->text(), QStringLiteral("Deploy && Publish Release")); // shown with one "&"
        shoot(m_host.window.get(), QStringLiteral("appupdate"));
    }

    void anEmptyVersionDisablesPublishing()
    {
        QVERIFY(open());
        QLineEdit *version = m_view->field(Field::LatestVersion);
        retype(version, QString());
        QVERIFY(!publishButton()->isEnabled());
        // Both ways to publish are tried, the button and Enter in a field. The short wait that
        // follows gives a request sent by mistake time to reach the server before the count.
        QTest::mouseClick(publishButton(), Qt::LeftButton);
        QTest::keyClick(m_view->field(Field::MinVersion), Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(writes(), 0);
        QTest::keyClicks(version, QStringLiteral("2"));
        QVERIFY(publishButton()->isEnabled());
    }

    void enterChecksTheMarksThenPublishes()
    {
        answerMethod("POST", "/app-updates", 200, envelope(QJsonObject{{"id", 9}}, true, "Release published"));
        QVERIFY(open());
        retype(m_view->field(Field::LatestVersion), QStringLiteral("2.5.0"));
        retype(m_view->field(Field::MinVersionCode), QStringLiteral("12abc"));
        QTest::keyClick(m_view->field(Field::MinVersionCode), Qt::Key_Return);
        // The address is required: marked at its field, nothing sent.
        auto *error = find<QLabel>(QStringLiteral("appUpdateError_storeUrl"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("This field is required"));
        QCOMPARE(m_view->field(Field::MinVersionCode)->text(), QStringLiteral("12")); // read as its number
        // A well-formed address with the wrong scheme gets past the required check and must be
        // stopped by the scheme check.
        retype(m_view->field(Field::StoreUrl), QStringLiteral("ftp://downloads.quorvex.in/setup.exe"));
        QVERIFY(!error->isVisible()); // typing clears the mark
        QTest::keyClick(m_view->field(Field::StoreUrl), Qt::Key_Return);
        QCOMPARE(error->text(), QStringLiteral("Enter an http or https address"));
        QCOMPARE(writes(), 0);

        retype(m_view->field(Field::StoreUrl), QStringLiteral("https://downloads.quorvex.in/QuorvexSetup-2.5.0.exe"));
        // The switch starts checked, so one click turns it off and the request should carry
        // forceUpdate as false.
        QTest::mouseClick(find<ToggleSwitch>(QStringLiteral("appUpdateForce")), Qt::LeftButton);
        QTest::keyClick(m_view->field(Field::StoreUrl), Qt::Key_Return);
        QTRY_COMPARE(sent("POST", "/app-updates"), 1);
        QJsonObject body;
        for (const LoopbackRequest &r : f->requestsTo("/app-updates")) {
            if (r.method == "POST")
                body = QJsonDocument::fromJson(r.body).object();
        }
        QCOMPARE(body.value("latestVersion").toString(), QStringLiteral("2.5.0"));
        // toInt() gives 0 for a JSON string, so this also proves that the code typed as 12abc is
        // sent as the number 12.
        QCOMPARE(body.value("minVersionCode").toInt(), 12);
        // The fallback is true, the opposite of what is expected, so a missing field fails here
        // instead of passing as false.
        QCOMPARE(body.value("forceUpdate").toBool(true), false);
        QCOMPARE(body.value("active").toBool(), true);
        // Published: the defaults again and the list reloaded.
        QTRY_COMPARE(m_view->field(Field::LatestVersion)->text(), QStringLiteral("1.0.0"));
        QVERIFY(m_view->field(Field::StoreUrl)->text().isEmpty());
        QVERIFY(find<ToggleSwitch>(QStringLiteral("appUpdateForce"))->isChecked());
        // One GET comes from opening the view and the second from the reload after publishing.
        QTRY_COMPARE(sent("GET", "/app-updates"), 2);
    }

    void theStatusButtonSwitchesAndARefusalAlerts()
    {
        answerMethod("PUT", "/app-updates/3/toggle", 409, envelope(QJsonValue(), false, "Registry is locked"));
        QVERIFY(open());
        // Must be registered before the click that causes the warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Toggle error:")));
        click(3, Action::Toggle);
        ConfirmDialog *alert = m_view->confirmDialog();
        QTRY_VERIFY(alert->isOpen());
        QCOMPARE(alert->title(), QStringLiteral("Operation Failed"));
        QCOMPARE(alert->message(), QStringLiteral("Registry is locked"));
        QVERIFY(alert->isAlertOnly());
        QCOMPARE(sent("PUT", "/app-updates/3/toggle"), 1);
        QCOMPARE(m_view->model()->records().size(), 3);
        QCOMPARE(text("appUpdateStatusText"), QStringLiteral("POLICY ACTIVE"));
        // Still the single GET from opening: a refused switch leaves the records as they were and
        // does not reload the list.
        QCOMPARE(sent("GET", "/app-updates"), 1);
    }

    void cancellingTheDeleteSendsNothing()
    {
        answerMethod("DELETE", "/app-updates/4", 200, envelope(QJsonValue()));
        QVERIFY(open());
        click(4, Action::Delete);
        ConfirmDialog *confirm = m_view->confirmDialog();
        QVERIFY(confirm->isOpen());
        QCOMPARE(confirm->title(), QStringLiteral("Delete Release Record"));
        QCOMPARE(confirm->message(),
                 QStringLiteral("Are you sure you want to permanently delete this release payload record? This "
                                "action cannot be undone."));
        QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Danger);
        QVERIFY(!confirm->isAlertOnly());
        shoot(m_host.window.get(), QStringLiteral("appupdate-delete"));
        QTest::mouseClick(confirm->dialogCancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!confirm->isOpen());
        // The dialog reports closed before its layer has faded out. Without this wait the next
        // click on the row would land on the layer and no second dialog would open.
        QVERIFY(dialogsGone());
        QCOMPARE(writes(), 0);

        click(4, Action::Delete);
        QVERIFY(confirm->isOpen());
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(sent("DELETE", "/app-updates/4"), 1);
        QTRY_COMPARE(sent("GET", "/app-updates"), 2);
    }

    void viewPayloadOpensOnlyWebAddresses()
    {
        QVERIFY(open());
        click(3, Action::ViewPayload);
        QCOMPARE(m_opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://downloads.quorvex.in/terminal/QuorvexSetup-2.4.0.exe"))});
        // A script address is never offered.
        QVERIFY(m_view->buttonRect(2, Action::ViewPayload).isEmpty());
        // Calls the action directly, as no button exists to click, to show that the view itself
        // refuses the address and does not merely hide the button.
        m_view->trigger(2, Action::ViewPayload);
        QCOMPARE(m_opened.size(), 1);
    }

    void aReaderOnlyReads()
    {
        QVERIFY(open({QStringLiteral("APP_UPDATE_READ")}));
        QCOMPARE(m_view->table()->model()->rowCount(), 3);
        // For a reader the form fields do not exist at all, so field() returns null, whereas the
        // publish button exists but is hidden.
        QVERIFY(!m_view->field(Field::LatestVersion));
        QVERIFY(!find<QLineEdit>(QStringLiteral("appUpdate_latestVersion")));
        QVERIFY(!publishButton()->isVisible());
        QVERIFY(m_view->buttonRect(3, Action::Delete).isEmpty());
        QVERIFY(!m_view->buttonRect(3, Action::ViewPayload).isEmpty());
        click(3, Action::Toggle);
        // Asks for the delete without going through a button, so the permission has to be checked
        // in the view's own method for the dialog to stay closed.
        m_view->askDelete(3);
        QVERIFY(!m_view->confirmDialog()->isOpen());
        QTest::qWait(50);
        QCOMPARE(writes(), 0);
        shoot(m_host.window.get(), QStringLiteral("appupdate-reader"));
    }
};

QTEST_MAIN(TestAppUpdateView)
#include "tst_appupdate.moc"
