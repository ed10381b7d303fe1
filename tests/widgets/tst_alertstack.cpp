// The alert stack over a host widget: cards for the store's alerts, newest on top at the right edge 128 px above
// the bottom, their sound, the close cross, the leave transition, and no frame timer once nothing is shown.

#include "app/alerts/alertstore.h"
#include "screens/alerts/alertcard.h"
#include "screens/alerts/alertstack.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/dialogwindow.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "fixedclock.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

// Each test gets a new host and store from init(), and the stack belongs to its host, which
// deletes it. The clock and the sound recorder are shared: the recorder is emptied before each
// test, while the clock keeps any time a test has added, so tests must rely on differences in time
// and not on its start value.
class TestAlertStack : public QObject
{
    Q_OBJECT

    FixedClock m_clock{QDateTime::fromMSecsSinceEpoch(1767225600000)};
    RecordingSounds m_sounds;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<AlertStore> m_store;

    // Returns null if the host does not get on screen in time, so callers check the result first.
    // QVERIFY cannot do that here, as it returns without a value.
    AlertStack *makeStack(bool show = true)
    {
        auto *stack = new AlertStack(*m_store, m_sounds, m_host.get());
        if (show) {
            m_host->show();
            if (!QTest::qWaitForWindowExposed(m_host.get()))
                return nullptr;
        }
        return stack;
    }

    // Also true for a stack without cards, so add the alerts before waiting on it.
    static bool allAtRest(const AlertStack &stack)
    {
        const QList<AlertCard *> cards = stack.cards();
        return std::all_of(cards.cbegin(), cards.cend(), [](const AlertCard *c) { return c->isAtRest(); });
    }

    /// The card's rectangle in host coordinates (the visible card, without its shadow margin).
    QRect cardInHost(const AlertCard *card) const
    {
        // mapTo() needs the host to be an ancestor of the card. That holds while the host is
        // itself the window; the test with a larger window maps to that window instead.
        const QPoint topLeft = card->mapTo(m_host.get(), QPoint(AlertCard::kShadow, AlertCard::kShadow));
        return QRect(topLeft, QSize(AlertCard::kCardWidth, AlertCard::kCardHeight));
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_sounds.played.clear();
        m_host = std::make_unique<QWidget>();
        m_host->resize(1000, 700);
        // Alerts live 60 s by default here, long enough that none expires during a test that does
        // not ask for it.
        m_store = std::make_unique<AlertStore>(m_clock, 60000);
    }

    void cleanup()
    {
        // The host goes first because it deletes the stack, which works on a reference to the
        // store.
        m_host.reset();
        m_store.reset();
    }

    void cardsStackNewestOnTopAtTheRightEdge()
    {
        AlertStack *stack = makeStack();
        QVERIFY(stack);
        QVERIFY(stack->isHidden());
        const QString login = m_store->addAlert(QStringLiteral("LOGIN"), QStringLiteral("dealer1 (DEALER)"),
                                                QStringLiteral("Logged in from 10.0.0.7"));
        const QString logout = m_store->addAlert(QStringLiteral("LOGOUT"), QStringLiteral("manager1 (MANAGER)"),
                                                 QStringLiteral("Logged out from ::1"));
        QVERIFY(stack->isVisible());
        // Cards move into place, so positions are compared only after the movement has ended.
        QTRY_VERIFY(allAtRest(*stack));

        const QList<AlertCard *> cards = stack->cards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0]->alert().id, logout);
        QCOMPARE(cards[1]->alert().id, login);
        const QRect top = cardInHost(cards[0]);
        const QRect below = cardInHost(cards[1]);
        QVERIFY(top.bottom() < below.top());
        // QRect::right() is the last column inside the rectangle: 999 for a host 1000 wide.
        QCOMPARE(top.right(), m_host->width() - 1);
        QCOMPARE(below.right(), m_host->width() - 1);
        // The shadow margin below the card counts towards its distance from the bottom. With a
        // host 700 high and an offset of 128, card and shadow end at row 571.
        QCOMPARE(below.bottom() + AlertCard::kShadow, m_host->height() - AlertStack::kBottomOffset - 1);

        QCOMPARE(cards[0]->kindLabel(), QStringLiteral("Logged Out"));
        QCOMPARE(cards[0]->accent(), Theme::loss());
        QCOMPARE(cards[1]->kindLabel(), QStringLiteral("New Session"));
        QCOMPARE(cards[1]->accent(), Theme::profit());

        // The stack follows the host's size.
        m_host->resize(1200, 800);
        // Waits, as the new position may take a moment; cards()[1] is the older card, at the
        // bottom of the stack.
        QTRY_COMPARE(cardInHost(stack->cards()[1]).right(), 1199);
        QCOMPARE(cardInHost(stack->cards()[1]).bottom() + AlertCard::kShadow, 800 - AlertStack::kBottomOffset - 1);
    }

    void eachShownCardSoundsOnce()
    {
        AlertStack *stack = makeStack();
        QVERIFY(stack);
        m_store->addAlert(QStringLiteral("LOGIN"), QStringLiteral("a"), QStringLiteral("m"));
        m_store->addAlert(QStringLiteral("LOGIN"), QStringLiteral("a"),
                          QStringLiteral("m")); // same title and message: no second card
        m_store->addAlert(QStringLiteral("LOGOUT"), QStringLiteral("b"), QStringLiteral("m"));
        QCOMPARE(stack->cards().size(), 2);
        QCOMPARE(m_sounds.played,
                 (QStringList{QString(SoundKey::SessionActivity), QString(SoundKey::SessionActivity)}));
        // Showing the host again shows the same cards again, which must not repeat their sounds.
        m_host->hide();
        m_host->show();
        QCOMPARE(m_sounds.played.size(), 2);
    }

    void anAlertThatExpiresUnseenMakesNoSound()
    {
        // A life of 30 ms lets the alert run out during the test.
        AlertStore store(m_clock, 30);
        m_store.reset();
        auto *stack = new AlertStack(store, m_sounds, m_host.get()); // host never shown
        store.addAlert(QStringLiteral("LOGIN"), QStringLiteral("a"), QStringLiteral("m"));
        // The card exists although the host is hidden; the sound waits until the card is really
        // shown.
        QCOMPARE(stack->cards().size(), 1);
        QVERIFY(!stack->isAnimating()); // nothing is drawn, so no frames either
        QTRY_VERIFY(stack->cards().isEmpty());
        QVERIFY(m_sounds.played.isEmpty());
        QVERIFY(!stack->isAnimating());
        // Deleted by hand because the local store ends with this function, while the host would
        // delete the stack only later, in cleanup().
        delete stack;
    }

    void closeCrossRemovesTheCardAndTheStackGoesIdle()
    {
        AlertStack *stack = makeStack();
        QVERIFY(stack);
        const QString id = m_store->addAlert(QStringLiteral("LOGIN"), QStringLiteral("a"), QStringLiteral("m"));
        QTRY_VERIFY(allAtRest(*stack));
        AlertCard *card = stack->cardFor(id);
        auto *close = card->findChild<QToolButton *>(QStringLiteral("alertCardClose"));
        QVERIFY(close);
        QVERIFY(close->isHidden());

        const QPointF inside(card->width() / 2.0, card->height() / 2.0);
        // A made-up enter event puts the pointer over the card without moving the real cursor. The
        // close button stays hidden until then.
        QEnterEvent enter(inside, card->mapToGlobal(inside), card->mapToGlobal(inside));
        QApplication::sendEvent(card, &enter);
        QVERIFY(close->isVisible());
        QVERIFY(stack->isAnimating()); // the line drains

        QTest::mouseClick(close, Qt::LeftButton);
        // The store drops the alert at once, while its card stays in the stack until the leave
        // transition is over.
        QVERIFY(m_store->alerts().isEmpty());
        // The card leaves (a short transition), then the stack hides and stops its timer.
        QTRY_VERIFY(stack->cards().isEmpty());
        QVERIFY(stack->isHidden());
        QVERIFY(!stack->isAnimating());
    }

    void theLineStartsDrainedByTheAlertsAge()
    {
        // Added before the stack exists, with a life of its own of 10 s, so the card has to work
        // out its start from the alert's age.
        const QString id = m_store->addAlert(QStringLiteral("LOGOUT"), QStringLiteral("a"), QStringLiteral("m"), 10000);
        m_clock.at = m_clock.at.addMSecs(5000);
        AlertStack *stack = makeStack();
        QVERIFY(stack);
        const qreal remaining = stack->cardFor(id)->remaining();
        // After 5 of 10 s half the line is left. It may drain further while the window appears,
        // and the lower bound of 0.2 allows 3 s for that.
        QVERIFY2(remaining <= 0.5 && remaining > 0.2, qPrintable(QString::number(remaining)));
    }

    void atMostEightyPercentOfTheHostHigh()
    {
        AlertStack *stack = makeStack();
        QVERIFY(stack);
        // Each alert needs its own title and message, as a repeated pair would add no card.
        for (int i = 0; i < 12; ++i)
            m_store->addAlert(QStringLiteral("LOGIN"), QStringLiteral("user%1 (CLIENT)").arg(i),
                              QStringLiteral("Logged in from 10.0.0.%1").arg(i));
        QTRY_VERIFY(allAtRest(*stack));
        // For a host 700 high the limit is 560. The bottom edge stays where it is for a short
        // stack, so the stack grows upwards.
        QVERIFY(stack->height() <= int(0.8 * m_host->height()));
        QCOMPARE(stack->geometry().bottom(), m_host->height() - AlertStack::kBottomOffset - 1);
        // The newest stays whole at the top; the oldest are the ones cut off.
        const QRect newest = cardInHost(stack->cards().front());
        QVERIFY(stack->geometry().contains(newest));
        QVERIFY(!stack->geometry().contains(cardInHost(stack->cards().back())));
    }

    void staysAboveLaterChildren()
    {
        AlertStack *stack = makeStack();
        QVERIFY(stack);
        m_store->addAlert(QStringLiteral("LOGIN"), QStringLiteral("a"), QStringLiteral("m"));
        auto *later = new QLabel(QStringLiteral("panel"), m_host.get());
        later->show();
        // Qt puts a new child above its older siblings, and the last entry of children() is the
        // topmost. The stack has to raise itself again, possibly after an event, hence the wait.
        QTRY_COMPARE(m_host->children().back(), static_cast<QObject *>(stack));
    }

    void staysAboveTheWindowsDialogsAndGoesWithItsHost()
    {
        // Hosted as the workspace hosts it: the host is one widget inside a larger window.
        QWidget window;
        window.resize(1100, 780);
        auto *host = new QWidget(&window);
        host->setGeometry(20, 40, 1000, 700);
        // The QPointer turns null when the stack is deleted, which the end of this test relies on.
        QPointer<AlertStack> stack = new AlertStack(*m_store, m_sounds, host);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString id = m_store->addAlert(QStringLiteral("LOGIN"), QStringLiteral("a"), QStringLiteral("m"));
        QTRY_VERIFY(allAtRest(*stack));
        AlertCard *card = stack->cardFor(id);
        const QRect inWindow(card->mapTo(&window, QPoint(AlertCard::kShadow, AlertCard::kShadow)),
                             QSize(AlertCard::kCardWidth, AlertCard::kCardHeight));
        // The host's right edge is 20 + 1000 - 1 = 1019 in the window, and the cards keep to it
        // rather than to the window's own edge.
        QCOMPARE(inWindow.right(), host->geometry().right());
        // No further 1 is taken off here, as bottom() is already the last row: 739 - 128 = 611.
        QCOMPARE(inWindow.bottom() + AlertCard::kShadow, host->geometry().bottom() - AlertStack::kBottomOffset);

        // A dialog and a floating window come to the front: the cards stay above them, and take clicks.
        QPointer<DialogWindow> dialog = new DialogWindow(host, 0);
        dialog->setOpen(true);
        QVERIFY(dialog->isVisible());
        // Checked without waiting: the stack must be on top again by the time setOpen() returns.
        // It is a child of the window here, not of the host it was given.
        QCOMPARE(window.children().last(), static_cast<QObject *>(stack.data()));
        auto *floating = new QLabel(QStringLiteral("ticket"), &window);
        floating->show();
        floating->raise();
        QCOMPARE(window.children().last(), static_cast<QObject *>(stack.data()));
        // A context menu is the one thing drawn above them.
        auto *menu = new ContextMenu(host);
        QVERIFY(menu->popup(QPoint(900, 500), {ContextMenuEntry::item(QStringLiteral("Entry"), std::nullopt, [] {})}));
        // The menu was given the host as parent too, yet ends up as the window's topmost child,
        // above the cards.
        QCOMPARE(window.children().last(), static_cast<QObject *>(menu));
        menu->closeMenu();

        const QPointF inside(card->width() / 2.0, card->height() / 2.0);
        QEnterEvent enter(inside, card->mapToGlobal(inside), card->mapToGlobal(inside));
        QApplication::sendEvent(card, &enter);
        auto *close = card->findChild<QToolButton *>(QStringLiteral("alertCardClose"));
        QVERIFY(close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(m_store->alerts().isEmpty());

        // Shown only while the host is; gone with it.
        m_store->addAlert(QStringLiteral("LOGOUT"), QStringLiteral("b"), QStringLiteral("m"));
        // The first alert has just been closed, so a new one is needed to give the stack something
        // to show.
        QVERIFY(stack->isVisible());
        host->hide();
        // As a child of the window the stack would stay visible by Qt's own rules; it has to
        // follow the host's hiding and showing itself.
        QVERIFY(!stack->isVisible());
        host->show();
        QVERIFY(stack->isVisible());
        delete host;
        // Likewise the stack must go when the host is deleted, although the window that holds it
        // lives on.
        QVERIFY(stack.isNull());
        QVERIFY(dialog.isNull());
    }

    void screenshot()
    {
        const QString folder = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        // This test only writes a picture to look at, so it is skipped unless a folder is named.
        if (folder.isEmpty())
            QSKIP("QUORVEX_SCREENSHOTS is not set");
        m_host->resize(760, 420);
        // Fills the host with the theme's face colour, so that the cards are pictured on the
        // background they are made for.
        m_host->setAutoFillBackground(true);
        QPalette pal = m_host->palette();
        pal.setColor(QPalette::Window, Theme::face());
        m_host->setPalette(pal);
        AlertStack *stack = makeStack();
        QVERIFY(stack);
        m_store->addAlert(QStringLiteral("LOGIN"), QStringLiteral("dealer1 (DEALER)"),
                          QStringLiteral("Logged in from 192.168.1.24"));
        m_store->addAlert(QStringLiteral("LOGOUT"), QStringLiteral("Session Terminated"),
                          QStringLiteral("Your session has been closed from another device or by admin."));
        QTRY_VERIFY(allAtRest(*stack));
        // save() does not create folders, so the path has to exist first.
        QDir().mkpath(folder);
        QVERIFY(m_host->grab().save(folder + QStringLiteral("/alertstack_cards.png")));
    }
};

// Widgets need a full QApplication, unlike the tests that use the guiless main.
QTEST_MAIN(TestAlertStack)
#include "tst_alertstack.moc"
