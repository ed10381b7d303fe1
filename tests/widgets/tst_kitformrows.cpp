// The kit's form rows take their look from the application style sheet: a row whose rule went missing would show
// as plain text, and its reserved slot would keep the wrong room.

#include "ui/kit/formrows.h"
#include "ui/kit/reservedslot.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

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
        QTest::newRow("error notice") << u"errorNotice"_s << Theme::danger() << 9 << true;
        QTest::newRow("success notice") << u"successNotice"_s << Theme::profit() << 9 << true;
        QTest::newRow("editor error line") << u"errorLine"_s << Theme::danger() << 7 << false;
        QTest::newRow("field error") << u"fieldError"_s << Theme::danger() << 0 << false;
        QTest::newRow("caption") << u"caption"_s << Theme::textMuted() << 0 << true;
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
        if (kind == "errorLine"_L1) {
            lay->addWidget(FormRows::errorLine(&line, &host));
        } else {
            if (kind == "errorNotice"_L1)
                line = FormRows::notice(FormRows::Notice::Error, u"errorBox"_s, &host);
            else if (kind == "successNotice"_L1)
                line = FormRows::notice(FormRows::Notice::Success, u"successBox"_s, &host);
            else if (kind == "fieldError"_L1)
                line = FormRows::fieldError(u"amountHint"_s, &host);
            else
                line = FormRows::label(u"Amount"_s, &host);
            lay->addWidget(line);
        }
        FormRows::showText(line, u"Refused"_s);
        host.show();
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
        QVERIFY(!line->isVisible());
        // The slot holds one styled line's height while the line is hidden, so a message moves nothing below it.
        const int reserved = slot->height();
        QCOMPARE(reserved,
                 line->fontMetrics().height() + line->contentsMargins().top() + line->contentsMargins().bottom());
        FormRows::showText(line, u"Username is taken"_s);
        QVERIFY(line->isVisible());
        QTRY_COMPARE(slot->height(), reserved);
        FormRows::showText(line, QString());
        QVERIFY(!line->isVisible());
    }
};

QTEST_MAIN(TstKitFormRows)
#include "tst_kitformrows.moc"
