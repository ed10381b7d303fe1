// The broker settings view offscreen, in a window as the bottom panel hosts it, against a loopback REST server: the
// frame and both column layouts, halting asked first and the badge after the save, a snapshot's message, session
// overrides added from the composing fields, a notification edited, and a reader's view with every write disabled.

#include "admin/settings/brokersettingsview.h"
#include "admin/settings/notificationrow.h"
#include "app/settings/brokersettingsmodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datefield.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggleswitch.h"

#include "scriptedrun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// One active and one inactive notification, so both texts of the toggle button can be checked. The
// ids 7 and 8 end up in the widgets' object names, such as settingsNotif_7.
const char *kNotifications = R"([
    {"id":7,"content":"Markets open at 09:15","priority":2,"active":true,"createdAt":"2025-12-01T09:00:00"},
    {"id":8,"content":"MCX maintenance tonight","priority":0,"active":false,"createdAt":"2025-12-02T18:00:00"}
])";

// The default for open(); the reader's test passes SETTINGS_READ alone.
const QStringList kManage{QStringLiteral("SETTINGS_READ"), QStringLiteral("SETTINGS_MANAGE")};

} // namespace

// The window owns the view, and m_view only watches it: the pointer turns null when the window or
// a test deletes the view. Tests script special answers first, then call open(), then look widgets
// up by object name.
class TestSettingsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    std::unique_ptr<QWidget> m_window;
    QPointer<BrokerSettingsView> m_view;

    /// Signs in with these codes and opens the view in a window as the bottom panel hosts it.
    bool open(const QStringList &codes = kManage, QSize size = QSize(1280, 700))
    {
        if (!f->signIn(QStringLiteral("ROLE_SUPER_ADMIN"), 1, QStringLiteral("admin1"), codes))
            return false;
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        // The view is given the run's REST client and sign-in state by reference, so f must
        // outlive it.
        m_view = new BrokerSettingsView(*f->rest, *f->auth, m_window.get(), 0);
        // The window has no layout, so the view does not follow its size. A test that resizes the
        // window must set this geometry again.
        m_view->setGeometry(m_window->rect());
        m_window->show();
        // Waits for the window to be exposed and then for loading to end, with the event loop
        // running so that the replies can arrive.
        return QTest::qWaitForWindowExposed(m_window.get()) &&
            QTest::qWaitFor([this] { return !m_view->viewModel()->loading(); }, 10000);
    }
    template <class T>
    T *find(const QString &name) const
    {
        return m_window->findChild<T *>(name);
    }
    // A missing label gives a text such as "<no settingsRunBadge>", so a comparison fails with the
    // name in its message instead of crashing on a null pointer.
    QString text(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    // Null when there is no such button; some tests use that to check whether one exists.
    KitButton *button(const QString &name) const { return find<KitButton>(name); }
    // Only POST counts, because the same path can serve both loading and saving, as /settings
    // does.
    int posts(const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : f->requestsTo(path))
            n += r.method == "POST" ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init()
    {
        f = std::make_unique<ScriptedRun<>>();
        // The flags are strings, not JSON booleans. A special session is written as
        // exchange|date|hours, and this single entry becomes settingsOverride_0.
        f->answer("/settings", R"({"global_trading_enabled":"true","weekend_trading_enabled":"false",
                                   "special_sessions":"NSE|2025-11-01|18:00-19:15"})");
        f->answer("/risk/square-off/logs", "[]");
        f->answer("/market/exchanges", R"(["NSE","MCX"])");
        f->answer("/public/notifications/admin", kNotifications);
    }
    void cleanup()
    {
        // The view refers to objects inside f, so the window that owns it is destroyed first.
        m_window.reset();
        f.reset();
    }

    void showsTheDeskInTwoColumnsWhenWide()
    {
        QVERIFY(open());
        QCOMPARE(m_view->panel()->title(), QStringLiteral("Broker Configuration"));
        QCOMPARE(m_view->panel()->subtitle(),
                 QStringLiteral("SYSTEM CONTROL CENTER")); // the frame shows it in capitals
        QVERIFY(m_view->twoColumns());
        QCOMPARE(text("settingsStatusBadge"), QStringLiteral("SYSTEM LIVE"));
        QCOMPARE(button("settingsKillSwitch")->text(), QStringLiteral("Halt Global Trading"));
        // The scripted settings hold no opening time, so this value is a default filled in by the
        // program.
        QCOMPARE(find<QLineEdit>("settings_market_open_NSE")->text(), QStringLiteral("09:15"));
        // One button for each exchange in the scripted list, and one more for all of them.
        QVERIFY(button("settingsSnapshot_NSE") && button("settingsSnapshot_MCX") && button("settingsSnapshot_ALL"));
        QVERIFY(find<QWidget>("settingsOverride_0"));
        QVERIFY(find<QWidget>("settingsNotif_7") && find<QWidget>("settingsNotif_8"));
        QCOMPARE(text("settingsMetaIdentity"), QStringLiteral("admin1"));
        QCOMPARE(text("settingsRoleChip"), QStringLiteral("ROLE_SUPER_ADMIN"));

        // Going from 1280 to 700 pixels wide must fold the view into one column. The check is
        // repeated for a while, since the new layout may come later than the resize.
        m_window->resize(700, 700);
        m_view->setGeometry(m_window->rect());
        QTRY_VERIFY(!m_view->twoColumns());
    }

    void haltingAsksAndTheBadgeFollowsTheSave()
    {
        f->answer("/risk/kill-switch", QJsonValue("ok"));
        QVERIFY(open());
        QTest::mouseClick(button("settingsKillSwitch"), Qt::LeftButton);
        ConfirmDialog *confirm = m_view->confirmDialog();
        QTRY_VERIFY(confirm->isVisible());
        QCOMPARE(confirm->message(),
                 QStringLiteral("⚠️ CRITICAL: Are you sure you want to HALT all trading globally for ALL users?"));
        // Until the question is confirmed, no request may have gone out.
        QCOMPARE(f->requestsTo("/risk/kill-switch").size(), 0);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // Confirming saves the settings with one POST, and only then are the badge and the button
        // expected to show the halted state.
        QTRY_COMPARE(posts("/settings"), 1);
        QTRY_COMPARE(text("settingsStatusBadge"), QStringLiteral("SYSTEM HALTED"));
        QCOMPARE(button("settingsKillSwitch")->text(), QStringLiteral("Enable All Trading"));
        // the style sheet reads the tone on polish: the badge really turns red
        auto *badge = find<QLabel>("settingsStatusBadge");
        QCOMPARE(badge->palette().color(badge->foregroundRole()), Theme::danger());
    }

    void squareOffShowsItsRunAndTheLoggedResult()
    {
        // The answer is held back for 300 ms, so the running state lasts long enough to be
        // checked.
        f->answer("/risk/square-off/mcx", QJsonValue("ok"), 200, 300);
        QVERIFY(open());
        QTest::mouseClick(button("settingsSquareOff_mcx"), Qt::LeftButton);
        ConfirmDialog *confirm = m_view->confirmDialog();
        QTRY_VERIFY(confirm->isVisible());
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // while the run starts, the pressed scope reads "..." and no scope can be pressed
        QTRY_COMPARE(button("settingsSquareOff_mcx")->text(), QStringLiteral("..."));
        for (const char *name : {"settingsSquareOff_nse", "settingsSquareOff_mcx", "settingsSquareOff_all"})
            QVERIFY2(!button(name)->isEnabled(), name);
        // The log is swapped while the run is still under way, so a later fetch finds the finished
        // entry. Had it been scripted before open(), the first load would have shown it already.
        f->answer("/risk/square-off/logs", R"([{"id":3,"exchange":"MCX","successCount":4,"failCount":1,
                                                "status":"PARTIAL","createdAt":"2025-12-18T15:20:00"}])");
        // The button getting its name back marks the end of the run; the other scopes must then be
        // free again and the badge must name the logged exchange.
        QTRY_COMPARE_WITH_TIMEOUT(button("settingsSquareOff_mcx")->text(), QStringLiteral("MCX"), 5000);
        QVERIFY(button("settingsSquareOff_nse")->isEnabled());
        QCOMPARE(text("settingsRunBadge"), QStringLiteral("MCX"));
    }

    void snapshotShowsItsCount()
    {
        // The answer is a bare number, and the message combines it with the scope of the pressed
        // button: 12 and MCX.
        f->answer("/market/snapshot/trigger", QJsonValue(12));
        QVERIFY(open());
        QTest::mouseClick(button("settingsSnapshot_MCX"), Qt::LeftButton);
        QTRY_COMPARE(text("settingsSnapshotMessage"), QStringLiteral("✓ Snapshot saved: 12 symbol(s) [MCX]"));
        QVERIFY(find<QLabel>("settingsSnapshotMessage")->isVisible());
    }

    void holidayIsAddedFromTheComposingFields()
    {
        QVERIFY(open());
        find<QComboBox>("settingsOverrideExchange")->setCurrentText("MCX");
        find<DateField>("settingsOverrideDate")->setValue(QDate(2025, 12, 25));
        QTest::mouseClick(find<QCheckBox>("settingsOverrideHoliday"), Qt::LeftButton);
        // A closed day has no hours, so ticking the holiday box must disable the start time.
        QVERIFY(!find<QLineEdit>("settingsOverrideStart")->isEnabled());
        QTest::mouseClick(button("settingsAddOverride"), Qt::LeftButton);
        QTRY_COMPARE(posts("/settings"), 1);
        // All overrides are saved as one string. The new one goes after the existing one,
        // separated by a comma, with CLOSED where the hours would be.
        QCOMPARE(f->lastBody("/settings").value("special_sessions").toString(),
                 QStringLiteral("NSE|2025-11-01|18:00-19:15,MCX|2025-12-25|CLOSED"));
        // Numbering starts at 0, so the added override is number 1.
        QTRY_VERIFY(find<QWidget>("settingsOverride_1"));
    }

    void editingANotificationSendsTheUpdate()
    {
        f->answer("/public/notifications/admin/7", QJsonObject{});
        QVERIFY(open());
        auto *row = find<NotificationRow>("settingsNotif_7");
        QTRY_VERIFY(row->isVisible());
        QVERIFY(!button("settingsNotifEdit_7")->isVisibleTo(row)); // the actions wait for the pointer
        // The pointer's coming and going is simulated with events built by hand. sendEvent()
        // delivers them at once, so the checks after them need no waiting.
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QApplication::sendEvent(row, &enter);
        QVERIFY(button("settingsNotifEdit_7")->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row, &leave);
        QVERIFY(!button("settingsNotifEdit_7")->isVisible());
        // The pointer enters again, so that the edit button is shown when it is clicked further
        // down.
        QApplication::sendEvent(row, &enter);
        // The button names what a press would do: the active notification 7 offers Deactivate, the
        // inactive 8 offers Activate.
        QCOMPARE(button("settingsNotifToggle_7")->text(), QStringLiteral("Deactivate"));
        QCOMPARE(button("settingsNotifToggle_8")->text(), QStringLiteral("Activate"));
        QTest::mouseClick(button("settingsNotifEdit_7"), Qt::LeftButton);
        // Editing reuses the fields for composing a new notification: the content is copied in and
        // the save button changes from Add to Update.
        QCOMPARE(find<QLineEdit>("settingsNotifContent")->text(), QStringLiteral("Markets open at 09:15"));
        QCOMPARE(button("settingsNotifSave")->text(), QStringLiteral("Update"));
        QVERIFY(button("settingsNotifCancel")->isVisible());
        find<QLineEdit>("settingsNotifContent")->setText(QStringLiteral("Markets open at 09:00"));
        QTest::mouseClick(button("settingsNotifSave"), Qt::LeftButton);
        QTRY_COMPARE(f->requestsTo("/public/notifications/admin/7").size(), 1);
        QCOMPARE(f->lastBody("/public/notifications/admin/7").value("content").toString(),
                 QStringLiteral("Markets open at 09:00"));
        // After the update the field is empty and the button reads Add again, so the next save
        // creates a notification instead of changing number 7.
        QTRY_COMPARE(find<QLineEdit>("settingsNotifContent")->text(), QString());
        QCOMPARE(button("settingsNotifSave")->text(), QStringLiteral("Add"));
    }

    void aReaderSeesValuesWithWritesDisabled()
    {
        QVERIFY(open({QStringLiteral("SETTINGS_READ")}));
        QCOMPARE(text("settingsStatusBadge"), QStringLiteral("SYSTEM LIVE"));
        // These buttons exist for a reader but are disabled. The name is passed to QVERIFY2 so
        // that a failure tells which one was enabled.
        for (const char *name :
             {"settingsKillSwitch", "settingsApplyRisk", "settingsSync", "settingsSquareOff_nse",
              "settingsSnapshot_NSE", "settingsAddOverride", "settingsNotifSave", "settingsRemoveOverride_0"})
            QVERIFY2(!button(QLatin1String(name))->isEnabled(), name);
        QVERIFY(!find<ToggleSwitch>("settingsWeekend")->isEnabled());
        // The field is read-only, so its value can still be selected and copied.
        QVERIFY(find<QLineEdit>("settingsLeverage")->isReadOnly());
        // Unlike the buttons above, the delete button is not created at all for a reader.
        QVERIFY(!button("settingsNotifDelete_7"));
    }

    void closingLeavesNothingBehind()
    {
        // The log answer takes 300 ms, so the view is still loading when it is deleted below.
        f->answer("/risk/square-off/logs", "[]", 200, 300);
        // The steps of open() are repeated here without its wait, because open() returns only
        // after loading has ended.
        QVERIFY(f->signIn(QStringLiteral("ROLE_SUPER_ADMIN"), 1, QStringLiteral("admin1"), kManage));
        m_window = std::make_unique<QWidget>();
        m_view = new BrokerSettingsView(*f->rest, *f->auth, m_window.get(), 0);
        m_window->show();
        QVERIFY(find<QLabel>("settingsSpinner")->isVisible());
        // Deleting the view directly also removes it from the window's children, so cleanup() does
        // not delete it a second time.
        delete m_view;
        // 400 ms is longer than the 300 ms delay, so the reply comes in while events are still
        // being processed.
        QTest::qWait(400); // the late answer finds nobody
        // The window is still there, so this shows that the confirmation dialog went away together
        // with the view.
        QVERIFY(!m_window->findChild<ConfirmDialog *>());
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settings.moc"
