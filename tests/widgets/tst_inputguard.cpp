/*
 * Checks which key combinations the input guard refuses and what it does to events when it filters
 * the whole application. One table of combinations drives both the bare decision in isBlockedKey()
 * and the events sent to a real widget. Small recording widgets count what gets past the guard,
 * while filter() asks it directly for its verdict on one event. The tests that install a guard on
 * qApp take it off again at the end, so that it does not affect the next one.
 */
#include "shell/inputguard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

/// Reload and developer keys are swallowed; only views' own context menus appear.
class TestInputGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockedKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("blocked");
        const int ctrl = Qt::ControlModifier;
        const int meta = Qt::MetaModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << true;
        QTest::newRow("F12") << int(Qt::Key_F12) << 0 << true;
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << true;
        QTest::newRow("Meta+R") << int(Qt::Key_R) << meta << true;
        QTest::newRow("Ctrl+Shift+R (key value R)") << int(Qt::Key_R) << (ctrl | shift) << false;
        QTest::newRow("Ctrl+Shift+I") << int(Qt::Key_I) << (ctrl | shift) << true;
        QTest::newRow("Meta+Shift+J") << int(Qt::Key_J) << (meta | shift) << true;
        QTest::newRow("Ctrl+Shift+C") << int(Qt::Key_C) << (ctrl | shift) << true;
        QTest::newRow("Ctrl+C copies") << int(Qt::Key_C) << ctrl << false;
        QTest::newRow("Ctrl+I") << int(Qt::Key_I) << ctrl << false;
        QTest::newRow("Ctrl+U") << int(Qt::Key_U) << ctrl << true;
        QTest::newRow("Ctrl+Shift+U") << int(Qt::Key_U) << (ctrl | shift) << true;
        QTest::newRow("plain R") << int(Qt::Key_R) << 0 << false;
        QTest::newRow("F6") << int(Qt::Key_F6) << 0 << false;
    }
    void blockedKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, blocked);
        QCOMPARE(InputGuard::isBlockedKey(key, Qt::KeyboardModifiers(modifiers)), blocked);
    }

    void guardSwallowsKeysAndBuiltInMenus()
    {
        InputGuard guard;
        // A filter on the application object sees each event before the widget it is meant for, so
        // it works without the widgets knowing of it.
        qApp->installEventFilter(&guard);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("edit"));
        auto *custom = new QWidget(&window);
        // With this policy Qt emits customContextMenuRequested instead of calling the widget's own
        // handler, which is how a view offers a menu of its own.
        custom->setContextMenuPolicy(Qt::CustomContextMenu);
        custom->setMinimumSize(50, 50);
        layout->addWidget(edit);
        layout->addWidget(custom);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A);
        QTest::keyClick(edit, Qt::Key_U, Qt::ControlModifier); // would clear the line otherwise
        QTest::keyClick(edit, Qt::Key_F5);
        QCOMPARE(edit->text(), QStringLiteral("a"));

        // The line edit's own menu never opens: the guard takes the event before the field sees it.
        QContextMenuEvent onEdit(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
        // Asked directly because the return value matters here: true means the event is consumed
        // and goes no further.
        QVERIFY(filter(guard, edit, &onEdit));
        QVERIFY(!QApplication::activePopupWidget());

        QSignalSpy requested(custom, &QWidget::customContextMenuRequested);
        QContextMenuEvent onCustom(QContextMenuEvent::Mouse, QPoint(5, 5), custom->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(custom, &onCustom);
        QCOMPARE(requested.size(), 1);
        qApp->removeEventFilter(&guard);
    }

    // Runs the same table through real events, so the decision and its effect cannot drift apart.
    void blockedKeysAreConsumed_data() { blockedKeys_data(); }

    void blockedKeysAreConsumed()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, blocked);
        InputGuard guard;
        qApp->installEventFilter(&guard);
        KeyRecorder widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.setFocus();

        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        // Qt sends ShortcutOverride ahead of a key press to ask whether the widget wants the key
        // for itself. The guard has to take this one as well as the press.
        QKeyEvent shortcut(QEvent::ShortcutOverride, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(filter(guard, &widget, &shortcut), blocked);
        QApplication::sendEvent(&widget, &press);
        // A blocked key never reaches the widget; any other key does.
        QCOMPARE(widget.keys, blocked ? QList<int>() : QList<int>{key});
        qApp->removeEventFilter(&guard);
    }

    void builtInMenusAreConsumed()
    {
        // The widgets are never shown, since the events are sent to them directly and need no
        // window.
        InputGuard guard;
        qApp->installEventFilter(&guard);
        KeyRecorder widget;
        MenuRecordingEdit edit;
        QContextMenuEvent onRecorder(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
        QApplication::sendEvent(&widget, &onRecorder);
        QCOMPARE(widget.menus, 1); // a plain widget's own handler still runs
        QContextMenuEvent onEdit(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
        QApplication::sendEvent(&edit, &onEdit);
        QCOMPARE(edit.menus, 0);                  // a field's built-in menu is taken away
        edit.setProperty("ownContextMenu", true); // a view that draws its own menu on a field
        // The same event is sent once more; only the property has changed, so the count going from
        // 0 to 1 is due to it alone.
        QApplication::sendEvent(&edit, &onEdit);
        QCOMPARE(edit.menus, 1);
        qApp->removeEventFilter(&guard);
    }

private:
    /// The guard as the application calls it.
    static bool filter(InputGuard &guard, QObject *watched, QEvent *event)
    {
        // eventFilter() is public in QObject, so the call through the base compiles whatever
        // access InputGuard gives its override, and being virtual it still runs the guard's
        // version.
        return static_cast<QObject &>(guard).eventFilter(watched, event);
    }

    /// A text field that counts its context-menu requests instead of opening its menu.
    class MenuRecordingEdit : public QLineEdit
    {
    public:
        int menus = 0;

    protected:
        void contextMenuEvent(QContextMenuEvent *) override { ++menus; }
    };

    /// Records the key presses and context-menu requests that reach it.
    class KeyRecorder : public QWidget
    {
    public:
        KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
        QList<int> keys;
        int menus = 0;

    protected:
        // The base class is not called, so the event stays accepted and is recorded once.
        void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
        void contextMenuEvent(QContextMenuEvent *) override { ++menus; }
    };
};

QTEST_MAIN(TestInputGuard)
#include "tst_inputguard.moc"
