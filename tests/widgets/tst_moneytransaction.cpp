// The money transaction dialog: title from the type and the node label, quick amounts, the review before the
// post, the body with its UTC date, the Submit button's states, the failure texts and the notice after a post.

#include "clients/editors/moneytransactionwindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/toast.h"

#include "fixedclock.h"

#include "tst_clienteditor_fixture.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimeZone>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

NodeRef node(const QString &id = u"client-standalone-42"_s, const QString &label = u"42: CLIENT42"_s)
{
    return NodeRef{id, label, {}};
}

} // namespace

class TstMoneyTransaction : public QObject
{
    Q_OBJECT

    FixedClock m_clock;

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        m_clock.at = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589));
    }

    void nameFromLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("id and name") << u"42: CLIENT42"_s << u"CLIENT42"_s;
        QTest::newRow("further colon") << u"42: CLIENT42: frozen"_s << u"CLIENT42"_s;
        QTest::newRow("no colon") << u"CLIENT42"_s << u"CLIENT42"_s;
    }

    void nameFromLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, name);
        QCOMPARE(MoneyTransactionModel::nameFromLabel(label), name);
    }

    void openingStateAndTitleFollowType()
    {
        EditorHarness h;
        auto *w = new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock, node(), {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), u"CREDIT IN: CLIENT42"_s);
        QCOMPARE(w->subtitle(), u"Account ID: 42"_s);
        QCOMPARE(w->okButton()->text(), u"Submit"_s);
        QVERIFY(w->isOkDisabled()); // no amount yet
        QTRY_COMPARE(QApplication::focusWidget(), w->findChild<QLineEdit *>(u"amountField"_s));
        QCOMPARE(w->model()->dateTime(), QDateTime(QDate(2025, 3, 14), QTime(9, 26)));
        w->findChild<QRadioButton *>(u"type_CREDIT_OUT"_s)->click();
        QCOMPARE(w->title(), u"CREDIT OUT: CLIENT42"_s);
        w->findChild<QRadioButton *>(u"type_WITHDRAWAL"_s)->click();
        QCOMPARE(w->title(), u"WITHDRAWAL: CLIENT42"_s);
        QCOMPARE(w->findChild<QRadioButton *>(u"type_WITHDRAWAL"_s)->text(), u"Withdraw"_s);
        delete w;
    }

    void quickButtonSetsAmount()
    {
        EditorHarness h;
        auto *w = new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock, node(), {}, 0);
        w->setOpen(true);
        auto *amount = w->findChild<QLineEdit *>(u"amountField"_s);
        QTest::keyClicks(amount, u"150"_s);
        QVERIFY(!w->isOkDisabled());
        auto *quick = w->findChild<KitButton *>(u"quick_2000"_s);
        QCOMPARE(quick->text(), u"+2,000"_s);
        quick->click();
        QCOMPARE(amount->text(), u"2000"_s);
        QCOMPARE(w->model()->amount(), u"2000"_s);
        delete w;
    }

    void body_data()
    {
        QTest::addColumn<bool>("clearDate");
        QTest::addColumn<QJsonValue>("date");
        const QDateTime local(QDate(2025, 3, 14), QTime(9, 26));
        QTest::newRow("chosen date in UTC")
            << false << QJsonValue(local.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z');
        QTest::newRow("cleared date") << true << QJsonValue();
    }

    void body()
    {
        QFETCH(bool, clearDate);
        QFETCH(QJsonValue, date);
        EditorHarness h;
        h.route({{"POST /clients/42/transactions", {200, EditorHarness::ok(QJsonObject{{u"id"_s, 9}})}}});
        int posted = 0;
        auto *w = new MoneyTransactionWindow(
            h.window.get(), *h.rest, m_clock, node(), [&] { ++posted; }, 0);
        QPointer<MoneyTransactionWindow> guard(w);
        w->setOpen(true);
        w->findChild<QRadioButton *>(u"type_DEPOSIT"_s)->click();
        QTest::keyClicks(w->findChild<QLineEdit *>(u"amountField"_s), u"2500.75"_s);
        QTest::keyClicks(w->findChild<QPlainTextEdit *>(u"commentField"_s), u"Branch cash"_s);
        if (clearDate)
            w->findChild<QToolButton *>(u"dateClear"_s)->click();
        QVERIFY(w->submit()); // to the review
        QVERIFY(w->submit());
        QCOMPARE(w->okButton()->text(), u"Processing..."_s);
        QTRY_COMPARE(posted, 1);
        const QJsonObject body = h.lastBody("POST", "/clients/42/transactions");
        QCOMPARE(body,
                 (QJsonObject{{u"type"_s, u"DEPOSIT"_s},
                              {u"amount"_s, 2500.75},
                              {u"description"_s, u"Branch cash"_s},
                              {u"transactionDate"_s, date}}));
        if (!date.isNull())
            QVERIFY(QDateTime::fromString(date.toString(), Qt::ISODateWithMs).isValid());
        QTRY_VERIFY(guard.isNull());
    }

    void reviewNamesTypeAmountAndClientBeforePosting()
    {
        EditorHarness h;
        h.route({{"POST /clients/42/transactions", {200, EditorHarness::ok(QJsonObject{{u"id"_s, 9}})}}});
        Toast toast(h.window.get());
        int posted = 0;
        auto *w = new MoneyTransactionWindow(
            h.window.get(), *h.rest, m_clock, node(), [&] { ++posted; }, 0);
        QPointer<MoneyTransactionWindow> guard(w);
        w->setSuccessToast(&toast);
        w->setOpen(true);
        auto *amount = w->findChild<QLineEdit *>(u"amountField"_s);
        QTest::keyClicks(amount, u"5000000"_s);

        // Submit on the form posts nothing: it shows what would be posted.
        w->okButton()->click();
        QCOMPARE(w->model()->step(), MoneyTransactionModel::Step::Review);
        QVERIFY(w->findChild<QWidget *>(u"transactionReview"_s)->isVisible());
        QVERIFY(!amount->isVisible());
        const auto shown = [w](const char *name) { return w->findChild<QLabel *>(QLatin1String(name))->text(); };
        QCOMPARE(shown("reviewType"), u"CREDIT IN"_s);
        QCOMPARE(shown("reviewEffect"), u"Adds to the client's credit"_s);
        QCOMPARE(shown("reviewAmount"), u"\u20b950,00,000.00"_s);
        QCOMPARE(shown("reviewWords"), u"Fifty Lakh Rupees"_s);
        QCOMPARE(shown("reviewClient"), u"CLIENT42 \u00b7 Account ID: 42"_s);
        QCOMPARE(shown("reviewDate"), u"14-Mar-2025, 09:26 am"_s);
        QCOMPARE(w->okButton()->text(), u"Post Credit In"_s);
        QCOMPARE(w->cancelButton()->text(), u"Back"_s);
        QCOMPARE(h.count("POST", "/clients/42/transactions"), 0);

        // Back keeps the entries; the intended type is chosen and reviewed again.
        w->cancelButton()->click();
        QVERIFY(w->isOpen());
        QCOMPARE(w->model()->step(), MoneyTransactionModel::Step::Form);
        QCOMPARE(w->cancelButton()->text(), u"Cancel"_s);
        QCOMPARE(amount->text(), u"5000000"_s);
        w->findChild<QRadioButton *>(u"type_WITHDRAWAL"_s)->click();
        w->okButton()->click();
        QCOMPARE(shown("reviewType"), u"WITHDRAWAL"_s);
        QCOMPARE(shown("reviewEffect"), u"Takes from the client's balance"_s);
        QCOMPARE(w->okButton()->text(), u"Post Withdrawal"_s);
        QCOMPARE(h.count("POST", "/clients/42/transactions"), 0);

        // Enter on the review posts it; a notice tells what was posted once the dialog has gone.
        QTRY_COMPARE(QApplication::focusWidget(), w->okButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(posted, 1);
        QCOMPARE(h.count("POST", "/clients/42/transactions"), 1);
        QCOMPARE(h.lastBody("POST", "/clients/42/transactions").value(u"type"_s).toString(), u"WITHDRAWAL"_s);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(toast.isShown());
        QCOMPARE(toast.kind(), Toast::Kind::Success);
        QCOMPARE(toast.message(), u"Withdrawal of \u20b950,00,000.00 posted to CLIENT42"_s);
    }

    void longNameStaysWholeOnTheReview()
    {
        // A long name in another script is shown whole, inside the dialog.
        const QString name = u"\u0930\u093e\u091c\u0947\u0936\u0915\u0941\u092e\u093e\u0930 "
                             "\u0936\u0930\u094d\u092e\u093e \u0905\u0917\u094d\u0930\u0935\u093e\u0932 "
                             "\u091f\u094d\u0930\u0947\u0921\u0930\u094d\u0938 \u090f\u0902\u0921 "
                             "\u0907\u0928\u094d\u0935\u0947\u0938\u094d\u091f\u092e\u0947\u0902\u091f\u094d\u0938"_s;
        EditorHarness h;
        auto *w =
            new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock, node(u"client-77"_s, u"77: "_s + name), {}, 0);
        w->setOpen(true);
        QTest::keyClicks(w->findChild<QLineEdit *>(u"amountField"_s), u"123456789.5"_s);
        QVERIFY(w->submit());
        auto *client = w->findChild<QLabel *>(u"reviewClient"_s);
        QCOMPARE(client->text(), name + u" \u00b7 Account ID: 77"_s);
        QCoreApplication::sendPostedEvents(); // pending layouts
        const QRect inDialog(client->mapTo(w, QPoint(0, 0)), client->size());
        QVERIFY(w->rect().contains(inDialog));
        QVERIFY(client->height() >= client->heightForWidth(client->width()));
        const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        if (!dir.isEmpty())
            w->grab().save(dir + u"/money-review-devanagari.png"_s);
        delete w;
    }

    void errorLineMovesNothing()
    {
        // A click aimed at a button must land on it whether or not an error line has appeared meanwhile.
        EditorHarness h;
        h.route({{"POST /clients/42/transactions", {400, EditorHarness::failed(u"Insufficient credit"_s)}}});
        auto *w = new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock, node(), {}, 0);
        w->setOpen(true);
        QTRY_VERIFY(w->isSettled());
        QTest::keyClicks(w->findChild<QLineEdit *>(u"amountField"_s), u"100"_s);
        const auto where = [&](QWidget *widget) {
            QCoreApplication::sendPostedEvents(); // pending layouts
            return widget->mapTo(h.window.get(), QPoint(0, 0));
        };
        const QPoint ok = where(w->okButton());
        const QPoint top = where(w);
        QVERIFY(w->submit());
        QCOMPARE(where(w->okButton()), ok);
        QCOMPARE(where(w), top);
        QVERIFY(w->submit());
        auto *error = w->findChild<QLabel *>(u"errorLabel"_s);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(where(w->okButton()), ok);
        QCOMPARE(where(w), top);
        delete w;
    }

    void failureTexts_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server message") << EditorHarness::failed(u"Insufficient credit"_s) << u"Insufficient credit"_s;
        QTest::newRow("no message") << EditorHarness::failed({}) << u"Transaction failed. Please check server logs."_s;
    }

    void failureTexts()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        EditorHarness h;
        h.route({{"POST /clients/42/transactions", {400, answer}}});
        auto *w = new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock, node(), {}, 0);
        w->setOpen(true);
        QTest::keyClicks(w->findChild<QLineEdit *>(u"amountField"_s), u"100"_s);
        QVERIFY(w->submit());
        QVERIFY(w->submit());
        QTRY_COMPARE(w->findChild<QLabel *>(u"errorLabel"_s)->text(), shown);
        QVERIFY(w->isOpen());
        // The review stays, ready to post again or to go back.
        QCOMPARE(w->model()->step(), MoneyTransactionModel::Step::Review);
        QCOMPARE(w->okButton()->text(), u"Post Credit In"_s);
        QVERIFY(!w->isOkBusy());
        delete w;
    }
};

QTEST_MAIN(TstMoneyTransaction)
#include "tst_moneytransaction.moc"
