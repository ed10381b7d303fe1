/*
 * These tests open a ContextMenu inside a small window and check which entries it shows, where it
 * lands, what closes it and what happens when its host goes away. init() builds a window whose
 * button is the host of the shared menu, and entries() supplies the same four entries to most
 * tests. Chosen entries write a word into m_calls, so a test can tell a menu that was dismissed
 * from one that ran an action. The last two tests create their own host, because they delete or
 * hide it.
 */
#include "ui/kit/contextmenu.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TstKitContextMenu : public QObject
{
    Q_OBJECT

    QWidget *m_window = nullptr;
    // Host of m_menu and also the target for clicks that must land outside the menu.
    QPushButton *m_other = nullptr;
    // Freed along with m_window. cleanup() does not reset this pointer or m_other, so use them
    // only between init() and cleanup().
    ContextMenu *m_menu = nullptr;
    QStringList m_calls;

    // Four entries go in, but Chart is invisible, so the shown indexes are 0 for the separator, 1
    // for New Order and 2 for Remove Script. Tests that pass a number to entryRect() depend on
    // this order.
    QList<ContextMenuEntry> entries()
    {
        QList<ContextMenuEntry> e;
        e << ContextMenuEntry::line();
        e << ContextMenuEntry::item(QStringLiteral("New Order"), Icons::Name::Order,
                                    [this] { m_calls << QStringLiteral("new"); });
        ContextMenuEntry hidden = ContextMenuEntry::item(QStringLiteral("Chart"), Icons::Name::Chart,
                                                         [this] { m_calls << QStringLiteral("chart"); });
        hidden.visible = false;
        e << hidden;
        e << ContextMenuEntry::item(
            QStringLiteral("Remove Script"), Icons::Name::Trash, [this] { m_calls << QStringLiteral("remove"); }, true);
        return e;
    }

    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // carries on.
    void clickEntry(const QString &label)
    {
        const int i = m_menu->indexOfLabel(label);
        QVERIFY(i >= 0);
        QTest::mouseClick(m_menu, Qt::LeftButton, {}, m_menu->entryRect(i).center());
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_calls.clear();
        m_window = new QWidget;
        m_window->resize(800, 600);
        auto *lay = new QVBoxLayout(m_window);
        m_other = new QPushButton(QStringLiteral("Other"), m_window);
        lay->addWidget(m_other);
        lay->addWidget(new QLineEdit(m_window));
        // The stretch keeps the button at the top of the window, clear of a menu opened at (200,
        // 200).
        lay->addStretch(1);
        m_menu = new ContextMenu(m_other);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void showsVisibleEntriesAtThePosition()
    {
        QVERIFY(m_menu->popup(QPoint(120, 200), entries()));
        QVERIFY(m_menu->isVisible());
        QCOMPARE(m_menu->pos(), QPoint(120, 200));
        QVERIFY(m_menu->width() >= ContextMenu::minimumWidth);
        QCOMPARE(m_window->children().last(), m_menu); // above everything in the window
        const QList<ContextMenuEntry> shown = m_menu->shownEntries();
        // The hidden entry is dropped rather than greyed out, while the leading separator stays
        // and counts as a row.
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown[0].separator);
        QCOMPARE(shown[1].label, QStringLiteral("New Order"));
        QCOMPARE(shown[2].label, QStringLiteral("Remove Script"));
        QCOMPARE(m_menu->indexOfLabel(QStringLiteral("Chart")), -1);
        QCOMPARE(m_menu->entryRect(0).height(), ContextMenu::separatorHeight);
    }

    void dangerEntryIsRed()
    {
        QVERIFY(m_menu->popup(QPoint(10, 10), entries()));
        const QImage img = m_menu->grab().toImage();
        auto reddish = [&](const QRect &r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    // entryRect() is in logical pixels but the grabbed image is in device pixels.
                    // At a ratio of 2, logical x 10 is read from image column 20.
                    const QColor c = img.pixelColor(x * img.devicePixelRatio(), y * img.devicePixelRatio());
                    // The comparison adds 0 or 1. A colour like (220, 60, 60) counts, while white
                    // fails on green and blue.
                    n += c.red() > 150 && c.green() < 110 && c.blue() < 110;
                }
            return n;
        };
        QVERIFY(reddish(m_menu->entryRect(2)) > 10);
        QCOMPARE(reddish(m_menu->entryRect(1)), 0);
    }

    void keptInsideTheWindow()
    {
        // Only 10 pixels remain to the right and below in the 800 by 600 window, so the menu has
        // to move away from the requested point to fit.
        QVERIFY(m_menu->popup(QPoint(790, 590), entries()));
        QVERIFY(m_window->rect().contains(m_menu->geometry()));
    }

    void allInvisibleShowsNothing()
    {
        QList<ContextMenuEntry> e = entries();
        for (ContextMenuEntry &x : e)
            x.visible = x.separator; // a lone separator is no entry
        QSignalSpy closed(m_menu, &ContextMenu::closed);
        // popup() reports false when there is nothing to choose. Such a menu never opened, so
        // closed must not be emitted for it either.
        QVERIFY(!m_menu->popup(QPoint(50, 50), e));
        QVERIFY(!m_menu->isVisible());
        QSignalSpy clicked(m_other, &QPushButton::clicked);
        QTest::mouseClick(m_other, Qt::LeftButton);
        QTest::keyClick(m_other, Qt::Key_Escape);
        QCOMPARE(clicked.count(), 1); // the click was not taken by a menu
        QCOMPARE(closed.count(), 0);
        QVERIFY(!m_menu->popup(QPoint(50, 50), {}));
    }

    void closes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("click elsewhere") << "outside" << QStringList{};
        QTest::newRow("scrolling") << "wheel" << QStringList{};
        QTest::newRow("escape") << "escape" << QStringList{};
        QTest::newRow("choosing an entry") << "entry" << QStringList{QStringLiteral("remove")};
        QTest::newRow("choosing by keys") << "keys" << QStringList{QStringLiteral("new")};
    }
    void closes()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, calls);
        QSignalSpy closed(m_menu, &ContextMenu::closed);
        QVERIFY(m_menu->popup(QPoint(200, 200), entries()));
        if (how == QLatin1String("outside")) {
            QTest::mouseClick(m_other, Qt::LeftButton);
        } else if (how == QLatin1String("wheel")) {
            // One wheel notch, an angle delta of 120, delivered straight to the host and so
            // outside the menu.
            QWheelEvent wheel(QPointF(5, 5), m_other->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_other, &wheel);
        } else if (how == QLatin1String("escape")) {
            // The key is sent to the window, not to the menu, so an open menu has to react to keys
            // that arrive elsewhere in its window.
            QTest::keyClick(m_window, Qt::Key_Escape);
        } else if (how == QLatin1String("entry")) {
            clickEntry(QStringLiteral("Remove Script"));
        } else {
            // The first Down skips the separator at index 0 and selects New Order, which is why
            // this row expects "new".
            QTest::keyClick(m_window, Qt::Key_Down);
            QTest::keyClick(m_window, Qt::Key_Return);
        }
        // Choosing an entry and dismissing the menu both emit closed exactly once.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!m_menu->isVisible());
        QCOMPARE(m_calls, calls);
        // closed means no longer listening
        QTest::mouseClick(m_other, Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
    }

    void clickInsideOffAnEntryKeepsItOpen()
    {
        QSignalSpy closed(m_menu, &ContextMenu::closed);
        QVERIFY(m_menu->popup(QPoint(200, 200), entries()));
        QTest::mouseClick(m_menu, Qt::LeftButton, {}, m_menu->entryRect(0).center()); // the separator
        QTest::mouseClick(m_menu, Qt::LeftButton, {}, QPoint(20, 1));                 // the top padding
        QCOMPARE(closed.count(), 0);
        QVERIFY(m_menu->isVisible());
        QVERIFY(m_calls.isEmpty());
    }

    void anOpenMenuDiesWithItsHost()
    {
        auto *host = new QWidget(m_window);
        m_window->layout()->addWidget(host);
        host->show();
        // This count includes the new host but not its menu. If it is 5, the open menu makes it 6,
        // and deleting the host must leave 4 because both are gone.
        const qsizetype children = m_window->children().size();
        // QPointer turns null when the object is destroyed, which lets the test detect the
        // deletion without touching a dangling pointer.
        QPointer<ContextMenu> menu = new ContextMenu(host);
        QCOMPARE(menu->parentWidget(), m_window);
        QVERIFY(menu->popup(QPoint(200, 200), entries()));
        const int index = menu->indexOfLabel(QStringLiteral("New Order"));
        // Taken in window coordinates while the menu still exists, since it cannot be asked after
        // the host is deleted.
        const QPoint entry = menu->mapTo(m_window, menu->entryRect(index).center());

        delete host; // the view forgets its menu
        QVERIFY(menu.isNull());
        QCOMPARE(m_window->children().size(), children - 1);
        // A click where the entry was reaches what lies there now, and no entry runs.
        QWidget *under = m_window->childAt(entry);
        // childAt() returns null where no child widget lies, in which case the window itself takes
        // the click.
        if (!under)
            under = m_window;
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(m_window, entry));
        QVERIFY(m_calls.isEmpty());
    }

    void closesWhenItsHostIsHidden()
    {
        auto *host = new QWidget(m_window);
        m_window->layout()->addWidget(host);
        host->show();
        auto *menu = new ContextMenu(host);
        QSignalSpy closed(menu, &ContextMenu::closed);
        QVERIFY(menu->popup(QPoint(200, 200), entries()));
        m_window->layout()->removeWidget(host);
        host->hide();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!menu->isVisible());
        // Showing the host again must not bring back a menu that its hiding closed.
        host->show();
        QVERIFY(!menu->isVisible());
        delete host;
    }
};

// QTEST_MAIN creates the QApplication before any test runs, so initTestCase() can pass qApp to the
// theme.
QTEST_MAIN(TstKitContextMenu)
#include "tst_kitcontextmenu.moc"
