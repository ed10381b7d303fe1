// The kit's toast: headings by kind, replacement by the next notice, leaving after its time or at its close mark,
// and its place in the host's corner.

#include "ui/kit/theme.h"
#include "ui/kit/toast.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Shows a Toast over a host widget and reads back its texts, visibility, dismissed signal and
// geometry. The constructor's second argument sets how long a notice stays: a large value outlasts
// the test, a small one lets it expire, and 0 leaves it up until the close mark is clicked.
// Placement is checked for three corners, once after showing and again after the host is resized.
class TestKitToast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void headingsAndReplacement()
    {
        QWidget host;
        host.resize(800, 300);
        // The toast is a child of the host and both live on the stack. Declared second, it is
        // destroyed first and leaves the host's child list; in the other order the host would
        // delete a stack object.
        Toast toast(&host, 60000);
        host.show();
        QVERIFY(!toast.isShown());
        toast.showSuccess(QStringLiteral("Closed TCS successfully"));
        QVERIFY(toast.isVisible());
        QCOMPARE(toast.heading(), QStringLiteral("Success"));
        QCOMPARE(toast.message(), QStringLiteral("Closed TCS successfully"));
        QSignalSpy dismissed(&toast, &Toast::dismissed);
        toast.showError(QStringLiteral("Closed 2 positions, 1 failed"));
        QCOMPARE(toast.kind(), Toast::Kind::Error);
        QCOMPARE(toast.heading(), QStringLiteral("Error"));
        QCOMPARE(toast.message(), QStringLiteral("Closed 2 positions, 1 failed"));
        QCOMPARE(dismissed.count(), 0); // replaced, not dismissed
        // Both notices went through the same Toast, so the host must not have gained a second one.
        QCOMPARE(host.findChildren<Toast *>().size(), 1);
    }

    void leavesAfterItsTime()
    {
        QWidget host;
        host.resize(800, 300);
        Toast toast(&host, 40);
        host.show();
        QSignalSpy dismissed(&toast, &Toast::dismissed);
        toast.showSuccess(QStringLiteral("Done"));
        // 5000 ms is only the upper limit; wait returns as soon as the signal arrives.
        QVERIFY(dismissed.wait(5000));
        QVERIFY(!toast.isShown());
        QVERIFY(!toast.isVisible());
    }

    void stickyStaysUntilItsCloseMark()
    {
        QWidget host;
        host.resize(800, 300);
        Toast toast(&host, 0);
        host.show();
        QSignalSpy dismissed(&toast, &Toast::dismissed);
        toast.showError(QStringLiteral("Failed to cancel order"));
        // Here the wait is expected to run out: false means no dismissal came within 100 ms.
        QVERIFY(!dismissed.wait(100));
        QVERIFY(toast.isShown());
        QTest::mouseClick(toast.closeButton(), Qt::LeftButton);
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(!toast.isVisible());
    }

    void placement_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QMargins>("margins");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("top");
        QTest::newRow("top right") << int(Qt::TopRightCorner) << QMargins(12, 12, 12, 12) << true << true;
        QTest::newRow("bottom right above a footer")
            << int(Qt::BottomRightCorner) << QMargins(12, 12, 12, 38) << true << false;
        QTest::newRow("top left below a title row") << int(Qt::TopLeftCorner) << QMargins(8, 40, 8, 8) << false << true;
    }

    void placement()
    {
        QFETCH(int, corner);
        QFETCH(QMargins, margins);
        QFETCH(bool, right);
        QFETCH(bool, top);
        QWidget host;
        host.resize(900, 320);
        Toast toast(&host);
        toast.setCorner(Qt::Corner(corner));
        toast.setMargins(margins);
        host.show();
        toast.showSuccess(QStringLiteral("Closed NIFTY DEC 25 24,000 CE successfully"));
        const QRect g = toast.geometry();
        // QRect::right() is left + width - 1, hence the extra -1: in a 900 wide host a margin of
        // 12 puts right() at 887, and 900 - 887 - 1 = 12. The bottom edge works the same way.
        QCOMPARE(right ? host.width() - g.right() - 1 : g.left(), right ? margins.right() : margins.left());
        QCOMPARE(top ? g.top() : host.height() - g.bottom() - 1, top ? margins.top() : margins.bottom());
        host.resize(1200, 400); // follows its host
        // The geometry is read straight after the resize with no return to the event loop, so the
        // toast must move while the host's resize is being handled.
        const QRect moved = toast.geometry();
        QCOMPARE(right ? host.width() - moved.right() - 1 : moved.left(), right ? margins.right() : margins.left());
        QCOMPARE(top ? moved.top() : host.height() - moved.bottom() - 1, top ? margins.top() : margins.bottom());
    }
};

QTEST_MAIN(TestKitToast)
#include "tst_kittoast.moc"
