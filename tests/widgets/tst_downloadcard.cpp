// The kit's download card: its texts by file kind, its place in the view's lower right corner, leaving by its close
// mark or when its bar has drained, restarting on a second export, and dying with its view.

#include "ui/kit/downloadcard.h"
#include "ui/kit/elidedlabel.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Each test builds its own plain QWidget as the view and makes the card its child with new. The
// view's destructor deletes the card, so nothing needs freeing by hand and no card outlives its
// test.
class TestDownloadCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    // The kind travels as an int and is cast back in texts(), so the table needs no column type
    // for the enum.
    void texts_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::newRow("csv") << "quorvex-history-2026-01-01-to-2026-01-05.csv" << int(DownloadCard::Kind::Csv)
                             << "CSV Spreadsheet · Saved to Downloads";
        // The blank and the "(1)" in this name must come back from the label unchanged.
        QTest::newRow("pdf") << "quorvex-history-2026-01-01-to-2026-01-05 (1).pdf" << int(DownloadCard::Kind::Pdf)
                             << "PDF Report · Saved to Downloads";
    }

    void texts()
    {
        QFETCH(QString, fileName);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QWidget view;
        view.resize(900, 400);
        // The second argument is the drain time in milliseconds; a full minute keeps the card up
        // while the checks run.
        auto *card = new DownloadCard(&view, 60000);
        view.show();
        // Showing a parent also shows its children unless they were hidden explicitly, so this
        // proves that the card stays hidden until showSaved().
        QVERIFY(!card->isVisible());
        card->showSaved(fileName, DownloadCard::Kind(kind));
        QVERIFY(card->isVisible());
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("downloadCardHeading"))->text(),
                 QStringLiteral("Download Complete"));
        QCOMPARE(view.findChild<ElidedLabel *>(QStringLiteral("downloadCardFileName"))->text(), fileName);
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("downloadCardDetail"))->text(), detail);
        QCOMPARE(view.findChild<QToolButton *>(QStringLiteral("downloadCardClose"))->text(), QStringLiteral("✕"));
    }

    void sitsInTheLowerRightCorner()
    {
        QWidget view;
        view.resize(900, 400);
        auto *card = new DownloadCard(&view, 60000);
        view.show();
        card->showSaved(QStringLiteral("a.csv"), DownloadCard::Kind::Csv);
        // The first size is the one the view already has, so that pass checks where showSaved()
        // put the card; the second checks that the card moves when the view grows.
        for (const QSize size : {QSize(900, 400), QSize(1300, 700)}) {
            view.resize(size); // follows its view
            const QRect g = card->geometry();
            // QRect::right() is left + width - 1, hence the extra 1. In a 900 wide view with
            // margin m the card's right is 899 - m, and 900 - (899 - m) - 1 gives m.
            QCOMPARE(view.width() - g.right() - 1, DownloadCard::margin);
            QCOMPARE(view.height() - g.bottom() - 1, DownloadCard::margin);
            QVERIFY(g.width() > 200 && g.height() >= 60);
        }
    }

    void closeMarkHidesIt()
    {
        QWidget view;
        view.resize(900, 400);
        auto *card = new DownloadCard(&view, 60000);
        view.show();
        QSignalSpy dismissed(card, &DownloadCard::dismissed);
        card->showSaved(QStringLiteral("a.pdf"), DownloadCard::Kind::Pdf);
        QTest::mouseClick(view.findChild<QToolButton *>(QStringLiteral("downloadCardClose")), Qt::LeftButton);
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(!card->isVisible());
        QVERIFY(!card->isShown());
    }

    void barDrainsThenItHides()
    {
        QWidget view;
        view.resize(900, 400);
        auto *card = new DownloadCard(&view, 300);
        view.show();
        QCOMPARE(DownloadCard::defaultDurationMs, 5000);
        QSignalSpy dismissed(card, &DownloadCard::dismissed);
        card->showSaved(QStringLiteral("a.csv"), DownloadCard::Kind::Csv);
        // No event loop has run since showSaved(), so the drain cannot have moved yet and the full
        // 1.0 can be expected.
        QCOMPARE(card->remaining(), 1.0);
        // Some of the bar must be gone before the restart, or the 1.0 checked afterwards would
        // prove nothing.
        QTRY_VERIFY(card->remaining() < 0.9);
        card->showSaved(QStringLiteral("b.csv"), DownloadCard::Kind::Csv); // a second export starts it again
        QCOMPARE(card->remaining(), 1.0);
        QCOMPARE(card->fileName(), QStringLiteral("b.csv"));
        QVERIFY(dismissed.wait(5000));
        // One signal for two showSaved() calls: the first run, cut short by the second, must not
        // report a dismissal of its own.
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(!card->isVisible());
        QCOMPARE(card->remaining(), 0.0);
    }

    void diesWithItsView()
    {
        auto *view = new QWidget;
        view->resize(900, 400);
        // QPointer turns null when its object is destroyed, which a plain pointer could not show.
        QPointer<DownloadCard> card = new DownloadCard(view, 200);
        view->show();
        card->showSaved(QStringLiteral("a.csv"), DownloadCard::Kind::Csv);
        delete view;
        QVERIFY(card.isNull()); // and its drain animation with it
    }
};

QTEST_MAIN(TestDownloadCard)
#include "tst_downloadcard.moc"
