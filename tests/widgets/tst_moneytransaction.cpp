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

namespace {

// The default client has number 42 in both the id and the label. The tests rely on it in three
// places: the title takes CLIENT42 from the label, the subtitle reads "Account ID: 42", and the
// post goes to /clients/42/transactions. The last member is left empty, so no client record comes
// with the node.
NodeRef node(const QString &id = QStringLiteral("client-standalone-42"),
             const QString &label = QStringLiteral("42: CLIENT42"))
{
    return NodeRef{id, label, {}};
}

} // namespace

// Only the fixed clock is shared between tests. Each test that opens a window builds its own
// harness and its own window, so routes and recorded requests do not carry over.
class TstMoneyTransaction : public QObject
{
    Q_OBJECT

    FixedClock m_clock;

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        // The seconds and milliseconds are there on purpose. The dialog must open with 09:26 and
        // nothing finer, so an opening date copied straight from the clock would fail the
        // comparison.
        m_clock.at = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589));
    }

    void nameFromLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("id and name") << QStringLiteral("42: CLIENT42") << QStringLiteral("CLIENT42");
        // A second colon ends the name: "42: CLIENT42: frozen" gives CLIENT42, not "CLIENT42:
        // frozen".
        QTest::newRow("further colon") << QStringLiteral("42: CLIENT42: frozen") << QStringLiteral("CLIENT42");
        QTest::newRow("no colon") << QStringLiteral("CLIENT42") << QStringLiteral("CLIENT42");
    }

    void nameFromLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, name);
        QCOMPARE(MoneyTransactionModel::nameFromLabel(label), name);
    }

    // Checks the opening state first, then clicks the other types on the same open window, so the
    // title has to follow each click and not just the type it opened with. The window is deleted
    // at the end while the harness, whose client it was given, still exists.
    void openingStateAndTitleFollowType()
    {
        EditorHarness h;
        auto *w = new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock, node(), {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), QStringLiteral("CREDIT IN: CLIENT42"));
        QCOMPARE(w->subtitle(), QStringLiteral("Account ID: 42"));
        QCOMPARE(w->okButton()->text(), QStringLiteral("Submit"));
        QVERIFY(w->isOkDisabled()); // no amount yet
        // Focus arrives through the event loop, so the test polls for it instead of comparing
        // once.
        QTRY_COMPARE(QApplication::focusWidget(), w->findChild<QLineEdit *>(QStringLiteral("amountField")));
        QCOMPARE(w->model()->dateTime(), QDateTime(QDate(2025, 3, 14), QTime(9, 26)));
        w->findChild<QRadioButton *>(QStringLiteral("type_CREDIT_OUT"))->click();
        QCOMPARE(w->title(), QStringLiteral("CREDIT OUT: CLIENT42"));
        w->findChild<QRadioButton *>(QStringLiteral("type_WITHDRAWAL"))->click();
        QCOMPARE(w->title(), QStringLiteral("WITHDRAWAL: CLIENT42"));
        // The radio button says "Withdraw" while the title says "WITHDRAWAL". They are two
        // separate texts, and changing one must not change the other.
        QCOMPARE(w->findChild<QRadioButton *>(QStringLiteral("type_WITHDRAWAL"))->text(), QStringLiteral("Withdraw"));
        delete w;
    }

    void quickButtonSetsAmount()
    {
        EditorHarness h;
        auto *w = new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock, node(), {}, 0);
        w->setOpen(true);
        auto *amount = w->findChild<QLineEdit *>(QStringLiteral("amountField"));
        // An amount is typed first so that there is something to replace. The label "+2,000" looks
        // like an addition, but the button sets the amount: 150 becomes 2000, not 2150.
        QTest::keyClicks(amount, QStringLiteral("150"));
        QVERIFY(!w->isOkDisabled());
        auto *quick = w->findChild<KitButton *>(QStringLiteral("quick_2000"));
        QCOMPARE(quick->text(), QStringLiteral("+2,000"));
        quick->click();
        QCOMPARE(amount->text(), QStringLiteral("2000"));
        QCOMPARE(w->model()->amount(), QStringLiteral("2000"));
        delete w;
    }

    void body_data()
    {
        QTest::addColumn<bool>("clearDate");
        QTest::addColumn<QJsonValue>("date");
        // This is local time, and the expected text is converted with the machine's own zone, so
        // the row holds wherever the test runs. At UTC+5:30, for example, 09:26 becomes
        // 03:56:00.000Z.
        const QDateTime local(QDate(2025, 3, 14), QTime(9, 26));
        QTest::newRow("chosen date in UTC")
            << false << QJsonValue(local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z');
        // A default QJsonValue is null. As the whole body is compared, a cleared date must still
        // send the transactionDate key with null; leaving the key out would fail.
        QTest::newRow("cleared date") << true << QJsonValue();
    }

    void body()
    {
        QFETCH(bool, clearDate);
        QFETCH(QJsonValue, date);
        EditorHarness h;
        h.route({{"POST /clients/42/transactions", {200, EditorHarness::ok(QJsonObject{{QStringLiteral("id"), 9}})}}});
        int posted = 0;
        auto *w = new MoneyTransactionWindow(
            h.window.get(), *h.rest, m_clock, node(), [&] { ++posted; }, 0);
        // The test never deletes this window. The guard turns null when the window is destroyed,
        // which is how the end of the test sees that the dialog went away by itself after the
        // post.
        QPointer<MoneyTransactionWindow> guard(w);
        w->setOpen(true);
        w->findChild<QRadioButton *>(QStringLiteral("type_DEPOSIT"))->click();
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("amountField")), QStringLiteral("2500.75"));
        QTest::keyClicks(w->findChild<QPlainTextEdit *>(QStringLiteral("commentField")), QStringLiteral("Branch cash"));
        if (clearDate)
            w->findChild<QToolButton *>(QStringLiteral("dateClear"))->click();
        QVERIFY(w->submit()); // to the review
        QVERIFY(w->submit());
        // This is read before the event loop runs again, so the answer cannot have been handled
        // yet and the button must still show the busy text.
        QCOMPARE(w->okButton()->text(), QStringLiteral("Processing..."));
        QTRY_COMPARE(posted, 1);
        const QJsonObject body = h.lastBody("POST", "/clients/42/transactions");
        // The whole object is compared, so an extra or missing key fails too. The amount must be a
        // JSON number, not the typed text; 2500.75 has an exact binary form, so the equality is
        // reliable.
        QCOMPARE(body,
                 (QJsonObject{{QStringLiteral("type"), QStringLiteral("DEPOSIT")},
                              {QStringLiteral("amount"), 2500.75},
                              {QStringLiteral("description"), QStringLiteral("Branch cash")},
                              {QStringLiteral("transactionDate"), date}}));
        if (!date.isNull())
            QVERIFY(QDateTime::fromString(date.toString(), Qt::ISODateWithMs).isValid());
        QTRY_VERIFY(guard.isNull());
    }

    void reviewNamesTypeAmountAndClientBeforePosting()
    {
        EditorHarness h;
        h.route({{"POST /clients/42/transactions", {200, EditorHarness::ok(QJsonObject{{QStringLiteral("id"), 9}})}}});
        // The toast must outlive the dialog, because its message is read after the dialog has
        // gone. Declared after the harness, it is destroyed before the window it was given.
        Toast toast(h.window.get());
        int posted = 0;
        auto *w = new MoneyTransactionWindow(
            h.window.get(), *h.rest, m_clock, node(), [&] { ++posted; }, 0);
        QPointer<MoneyTransactionWindow> guard(w);
        w->setSuccessToast(&toast);
        w->setOpen(true);
        auto *amount = w->findChild<QLineEdit *>(QStringLiteral("amountField"));
        // Seven digits bring out the Indian grouping, with three digits at the end and pairs
        // before them: 5000000 reads 50,00,000.00. In words that is fifty lakh, 50 times 100,000.
        QTest::keyClicks(amount, QStringLiteral("5000000"));

        // Submit on the form posts nothing: it shows what would be posted.
        w->okButton()->click();
        QCOMPARE(w->model()->step(), MoneyTransactionModel::Step::Review);
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("transactionReview"))->isVisible());
        QVERIFY(!amount->isVisible());
        // The label is looked up anew on each call, so the same helper reads the first review and
        // the second one after the type has changed.
        const auto shown = [w](const char *name) { return w->findChild<QLabel *>(QLatin1String(name))->text(); };
        QCOMPARE(shown("reviewType"), QStringLiteral("CREDIT IN"));
        QCOMPARE(shown("reviewEffect"), QStringLiteral("Adds to the client's credit"));
        QCOMPARE(shown("reviewAmount"), QStringLiteral("\u20b950,00,000.00"));
        QCOMPARE(shown("reviewWords"), QStringLiteral("Fifty Lakh Rupees"));
        QCOMPARE(shown("reviewClient"), QStringLiteral("CLIENT42 \u00b7 Account ID: 42"));
        QCOMPARE(shown("reviewDate"), QStringLiteral("14-Mar-2025, 09:26 am"));
        QCOMPARE(w->okButton()->text(), QStringLiteral("Post Credit In"));
        QCOMPARE(w->cancelButton()->text(), QStringLiteral("Back"));
        QCOMPARE(h.count("POST", "/clients/42/transactions"), 0);

        // Back keeps the entries; the intended type is chosen and reviewed again.
        w->cancelButton()->click();
        QVERIFY(w->isOpen());
        QCOMPARE(w->model()->step(), MoneyTransactionModel::Step::Form);
        QCOMPARE(w->cancelButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(amount->text(), QStringLiteral("5000000"));
        w->findChild<QRadioButton *>(QStringLiteral("type_WITHDRAWAL"))->click();
        w->okButton()->click();
        QCOMPARE(shown("reviewType"), QStringLiteral("WITHDRAWAL"));
        QCOMPARE(shown("reviewEffect"), QStringLiteral("Takes from the client's balance"));
        QCOMPARE(w->okButton()->text(), QStringLiteral("Post Withdrawal"));
        QCOMPARE(h.count("POST", "/clients/42/transactions"), 0);

        // Enter on the review posts it; a notice tells what was posted once the dialog has gone.
        QTRY_COMPARE(QApplication::focusWidget(), w->okButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(posted, 1);
        QCOMPARE(h.count("POST", "/clients/42/transactions"), 1);
        QCOMPARE(h.lastBody("POST", "/clients/42/transactions").value(QStringLiteral("type")).toString(),
                 QStringLiteral("WITHDRAWAL"));
        QTRY_VERIFY(guard.isNull());
        QVERIFY(toast.isShown());
        QCOMPARE(toast.kind(), Toast::Kind::Success);
        QCOMPARE(toast.message(), QStringLiteral("Withdrawal of \u20b950,00,000.00 posted to CLIENT42"));
    }

    // The node id has the "client-" form here, while the default node uses "client-standalone-";
    // both must yield the account number. Two things are then measured: the label lies inside the
    // dialog, and it is as tall as its wrapped text needs at its width. A shorter label would cut
    // off the last line. The screenshot is saved only when the variable is set and decides
    // nothing.
    void longNameStaysWholeOnTheReview()
    {
        // A long name in another script is shown whole, inside the dialog.
        const QString name =
            QStringLiteral("\u0930\u093e\u091c\u0947\u0936\u0915\u0941\u092e\u093e\u0930 "
                           "\u0936\u0930\u094d\u092e\u093e \u0905\u0917\u094d\u0930\u0935\u093e\u0932 "
                           "\u091f\u094d\u0930\u0947\u0921\u0930\u094d\u0938 \u090f\u0902\u0921 "
                           "\u0907\u0928\u094d\u0935\u0947\u0938\u094d\u091f\u092e\u0947\u0902\u091f\u094d\u0938");
        EditorHarness h;
        auto *w = new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock,
                                             node(QStringLiteral("client-77"), QStringLiteral("77: ") + name), {}, 0);
        w->setOpen(true);
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("amountField")), QStringLiteral("123456789.5"));
        QVERIFY(w->submit());
        auto *client = w->findChild<QLabel *>(QStringLiteral("reviewClient"));
        QCOMPARE(client->text(), name + QStringLiteral(" \u00b7 Account ID: 77"));
        QCoreApplication::sendPostedEvents(); // pending layouts
        const QRect inDialog(client->mapTo(w, QPoint(0, 0)), client->size());
        QVERIFY(w->rect().contains(inDialog));
        QVERIFY(client->height() >= client->heightForWidth(client->width()));
        const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        if (!dir.isEmpty())
            w->grab().save(dir + QStringLiteral("/money-review-devanagari.png"));
        delete w;
    }

    void errorLineMovesNothing()
    {
        // A click aimed at a button must land on it whether or not an error line has appeared meanwhile.
        EditorHarness h;
        h.route(
            {{"POST /clients/42/transactions", {400, EditorHarness::failed(QStringLiteral("Insufficient credit"))}}});
        auto *w = new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock, node(), {}, 0);
        w->setOpen(true);
        // Positions are taken only once the window reports that it has settled; a dialog still
        // moving would give a starting point that no later measurement matches.
        QTRY_VERIFY(w->isSettled());
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("amountField")), QStringLiteral("100"));
        // Points are mapped to the harness window rather than to the dialog, so a shift of the
        // whole dialog shows up as well as a shift of the button within it.
        const auto where = [&](QWidget *widget) {
            QCoreApplication::sendPostedEvents(); // pending layouts
            return widget->mapTo(h.window.get(), QPoint(0, 0));
        };
        const QPoint ok = where(w->okButton());
        const QPoint top = where(w);
        QVERIFY(w->submit());
        QCOMPARE(where(w->okButton()), ok);
        QCOMPARE(where(w), top);
        // The first submit swapped the form for the review; this one posts and gets the 400 whose
        // message fills the error line. Both changes must leave the button and the dialog's corner
        // where they were.
        QVERIFY(w->submit());
        auto *error = w->findChild<QLabel *>(QStringLiteral("errorLabel"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(where(w->okButton()), ok);
        QCOMPARE(where(w), top);
        delete w;
    }

    void failureTexts_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server message") << EditorHarness::failed(QStringLiteral("Insufficient credit"))
                                        << QStringLiteral("Insufficient credit");
        // An empty server message must not leave the error line blank, so the dialog falls back to
        // its own text.
        QTest::newRow("no message") << EditorHarness::failed({})
                                    << QStringLiteral("Transaction failed. Please check server logs.");
    }

    void failureTexts()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        EditorHarness h;
        h.route({{"POST /clients/42/transactions", {400, answer}}});
        auto *w = new MoneyTransactionWindow(h.window.get(), *h.rest, m_clock, node(), {}, 0);
        w->setOpen(true);
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("amountField")), QStringLiteral("100"));
        QVERIFY(w->submit());
        QVERIFY(w->submit());
        QTRY_COMPARE(w->findChild<QLabel *>(QStringLiteral("errorLabel"))->text(), shown);
        QVERIFY(w->isOpen());
        // The review stays, ready to post again or to go back.
        QCOMPARE(w->model()->step(), MoneyTransactionModel::Step::Review);
        QCOMPARE(w->okButton()->text(), QStringLiteral("Post Credit In"));
        // The busy state has to end with the failure, otherwise the review would stay up with a
        // button that cannot post again.
        QVERIFY(!w->isOkBusy());
        delete w;
    }
};

QTEST_MAIN(TstMoneyTransaction)
#include "tst_moneytransaction.moc"
