// The kit's form rows take their look from the application style sheet: a row whose rule went missing would show
// as plain text, and its reserved slot would keep the wrong room.

#include "ui/kit/formrows.h"
#include "ui/kit/reservedslot.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

// Builds the form rows in a shown host window and compares the label's palette, margins and font
// with what the style sheet should give them. initTestCase applies the theme before the tests run,
// so the labels are polished with it when their window appears. The table-driven test covers five
// kinds of line; the other follows an error line from hidden to shown and back while its slot
// keeps one height.
class TstKitFormRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void linesAreStyledBySheet_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<int>("padding"); // the left contents margin: the rule's padding and border
        QTest::addColumn<bool>("bold");
        QTest::newRow("error notice") << QStringLiteral("errorNotice") << Theme::danger() << 9 << true;
        QTest::newRow("success notice") << QStringLiteral("successNotice") << Theme::profit() << 9 << true;
        QTest::newRow("editor error line") << QStringLiteral("errorLine") << Theme::danger() << 7 << false;
        QTest::newRow("field error") << QStringLiteral("fieldError") << Theme::danger() << 0 << false;
        QTest::newRow("caption") << QStringLiteral("caption") << Theme::textMuted() << 0 << true;
    }

    void linesAreStyledBySheet()
    {
        QFETCH(QString, kind);
        QFETCH(QColor, text);
        QFETCH(int, padding);
        QFETCH(bool, bold);
        QWidget host;
        auto *lay = new QVBoxLayout(&host);
        QLabel *line = nullptr;
        // errorLine hands the label back through its first argument and returns the slot holding
        // it, so the slot goes into the layout. The other factories return the label itself.
        if (kind == QLatin1String("errorLine")) {
            lay->addWidget(FormRows::errorLine(&line, &host));
        } else {
            if (kind == QLatin1String("errorNotice"))
                line = FormRows::notice(FormRows::Notice::Error, QStringLiteral("errorBox"), &host);
            else if (kind == QLatin1String("successNotice"))
                line = FormRows::notice(FormRows::Notice::Success, QStringLiteral("successBox"), &host);
            else if (kind == QLatin1String("fieldError"))
                line = FormRows::fieldError(QStringLiteral("amountHint"), &host);
            else
                line = FormRows::label(QStringLiteral("Amount"), &host);
            lay->addWidget(line);
        }
        // An error line without text stays hidden, so the text is set before the window is shown.
        FormRows::showText(line, QStringLiteral("Refused"));
        host.show();
        // Style sheet colours, margins and fonts are settled when a widget is polished, which
        // showing the window brings about; the comparisons below depend on it.
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QCOMPARE(line->palette().color(QPalette::WindowText), text);
        QCOMPARE(line->contentsMargins().left(), padding);
        QCOMPARE(line->font().bold(), bold);
    }

    void emptyTextHidesAndSlotKeepsRoom()
    {
        QWidget host;
        auto *lay = new QVBoxLayout(&host);
        QLabel *line = nullptr;
        QWidget *slot = FormRows::errorLine(&line, &host);
        lay->addWidget(slot);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // With the host already on screen, a false isVisible means the line itself is hidden, not
        // merely its parent.
        QVERIFY(!line->isVisible());
        // The slot holds one styled line's height while the line is hidden, so a message moves nothing below it.
        const int reserved = slot->height();
        QCOMPARE(reserved,
                 line->fontMetrics().height() + line->contentsMargins().top() + line->contentsMargins().bottom());
        FormRows::showText(line, QStringLiteral("Username is taken"));
        QVERIFY(line->isVisible());
        QTRY_COMPARE(slot->height(), reserved);
        FormRows::showText(line, QString());
        QVERIFY(!line->isVisible());
    }
};

QTEST_MAIN(TstKitFormRows)
#include "tst_kitformrows.moc"
