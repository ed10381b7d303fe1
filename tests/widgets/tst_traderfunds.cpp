// The trader funds window against a loopback REST server: the UPI payment link and its QR code, the payment
// instructions, the form checks, the quick buttons and the submission of deposit and withdrawal requests.

#include "app/traderfunds/paymentinstruction.h"
#include "app/traderfunds/traderfundsmodel.h"
#include "app/traderfunds/upipaymentlink.h"
#include "app/workspace/workspacewindows.h"
#include "net/rest/restclient.h"
#include "trading/traderfunds/qrcodeview.h"
#include "trading/traderfunds/traderfundswindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include "envelope.h"
#include "loopbackserver.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// The order matters: tests take record 0 as a bank and record 2 as the UPI entry, and step to
// record 1 to leave the first choice. The UPI id is null in one bank record and absent in the
// other. No record has the CRYPTO type, which is what brings up the "no instructions" text in the
// model test.
const QJsonArray kInstructions{
    QJsonObject{{"type", "BANK"},
                {"accountHolderName", "QUORVEX SECURITIES PVT LTD"},
                {"bankName", "HDFC BANK"},
                {"accountNumber", "50200012345678"},
                {"ifscCode", "HDFC0001234"},
                {"upiId", QJsonValue::Null}},
    QJsonObject{{"type", "BANK"},
                {"accountHolderName", "QUORVEX SECURITIES PVT LTD"},
                {"bankName", "ICICI BANK"},
                {"accountNumber", "000405012345"},
                {"ifscCode", "ICIC0000004"}},
    QJsonObject{{"type", "UPI"},
                {"accountHolderName", "QUORVEX SECURITIES"},
                {"bankName", "UPI"},
                {"accountNumber", "0"},
                {"ifscCode", "UPI0000000"},
                {"upiId", "quorvex.pay@hdfcbank"}},
};

} // namespace

// Checks the payment link, the instruction texts, the form model and the window, the last two over
// HTTP against a local server. init() builds a new server, client and model before a test function
// or data row runs, and cleanup() takes them down. A test scripts the server by putting answers
// into m_answers before the request goes out, then waits on the model or the widgets and, where it
// matters, reads back the recorded requests.
class TestTraderFunds : public QObject
{
    Q_OBJECT

    QHash<QByteArray, LoopbackResponse> m_answers;
    std::unique_ptr<LoopbackServer> m_server;
    // Declared before m_rest, which is built on it, so it is also destroyed after it. cleanup()
    // leaves it alone; the next init() replaces it once the old client is gone.
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<RestClient> m_rest;
    // What the model passed to its copy callback. The model tests read this list, while the window
    // test reads the real clipboard.
    QStringList m_copied;
    std::unique_ptr<TraderFundsModel> m_form;

    // Given to the model and the windows alike, so that timed steps such as the "Copied" notice
    // going away happen well within the tests' waits.
    static constexpr TraderFundsTimings kFast{40, 40};

    // Filters the server's record by exact path, with "/api" put in front: "/trader/funds/deposit"
    // finds "/api/trader/funds/deposit". Requests answered with an error count too. It reads
    // m_server, so it must not be called after a test has reset the server.
    QList<LoopbackRequest> requestsOf(const QByteArray &path) const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : m_server->requests()) {
            if (r.path() == "/api" + path)
                out.append(r);
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    // QtTest runs this before each test function and each data row, so nothing scripted or typed
    // in one row reaches the next.
    void init()
    {
        m_answers.clear();
        // The default answer for the instruction list. A test that needs another one inserts under
        // the same key, which replaces this value.
        m_answers.insert("/api/trader/funds/bank-details", LoopbackResponse{200, envelope(kInstructions)});
        m_server = std::make_unique<LoopbackServer>();
        // The answer is looked up when the request arrives, not when the handler is set, so a test
        // can change it between two submissions. A path without an entry gets a 404, so a test
        // that submits has to script that path first.
        m_server->setHandler([this](const LoopbackRequest &r) {
            return m_answers.value(r.path(),
                                   LoopbackResponse{404, envelope(QJsonValue(), false, QStringLiteral("Not found"))});
        });
        m_network = std::make_unique<QNetworkAccessManager>();
        // Copied into the lambda below as text, so the client still has an address to try after
        // m_server is gone; the connection failure test depends on that.
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        m_rest = std::make_unique<RestClient>(
            *m_network, [base] { return base; }, [] { return QStringLiteral("token"); }, [] {});
        m_copied.clear();
        m_form = std::make_unique<TraderFundsModel>(
            *m_rest, [this](const QString &t) { m_copied.append(t); }, kFast);
    }

    // Takes things down in reverse order of use: the model before the client it sends through, and
    // the server last. A test may have reset the server already, in which case the last step does
    // nothing.
    void cleanup()
    {
        m_form.reset();
        m_rest.reset();
        m_server.reset();
    }

    // The amount travels as text, and an empty one must leave out the "am" parameter altogether
    // instead of sending it empty.
    void upiLink_data()
    {
        QTest::addColumn<QString>("upiId");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("link");
        QTest::newRow("with amount") << QStringLiteral("quorvex.pay@hdfcbank") << QStringLiteral("QUORVEX SECURITIES")
                                     << QStringLiteral("5000")
                                     << QStringLiteral(
                                            "upi://pay?pa=quorvex.pay@hdfcbank&pn=QUORVEX%20SECURITIES&cu=INR&am=5000");
        QTest::newRow("without amount") << QStringLiteral("quorvex.pay@hdfcbank")
                                        << QStringLiteral("QUORVEX SECURITIES") << QString()
                                        << QStringLiteral(
                                               "upi://pay?pa=quorvex.pay@hdfcbank&pn=QUORVEX%20SECURITIES&cu=INR");
        // The trailing zero must survive. An amount turned into a number and back would come out
        // as 250.5.
        QTest::newRow("amount as typed") << QStringLiteral("a@b") << QStringLiteral("X") << QStringLiteral("250.50")
                                         << QStringLiteral("upi://pay?pa=a@b&pn=X&cu=INR&am=250.50");
        // Left as they are, "&" would end the payee name early and "=" and "+" could be read as
        // query syntax, so they become %26, %3D and %2B.
        QTest::newRow("ampersand, equals and plus") << QStringLiteral("a@b") << QStringLiteral("A&B=C+D") << QString()
                                                    << QStringLiteral("upi://pay?pa=a@b&pn=A%26B%3DC%2BD&cu=INR");
        // The apostrophe, parentheses and asterisks stay as typed, while the spaces still become
        // %20.
        QTest::newRow("marks a URI component keeps")
            << QStringLiteral("a@b") << QStringLiteral("O'Neil (HUF) *1*") << QString()
            << QStringLiteral("upi://pay?pa=a@b&pn=O'Neil%20(HUF)%20*1*&cu=INR");
        // The letter ā is U+0101, two bytes in UTF-8, hence %C4%81.
        QTest::newRow("non-ASCII in UTF-8") << QStringLiteral("a@b") << QStringLiteral("Rāj Kumār") << QString()
                                            << QStringLiteral("upi://pay?pa=a@b&pn=R%C4%81j%20Kum%C4%81r&cu=INR");
    }

    void upiLink()
    {
        QFETCH(QString, upiId);
        QFETCH(QString, payee);
        QFETCH(QString, amount);
        QFETCH(QString, link);
        QCOMPARE(UpiPaymentLink::build(upiId, payee, amount), link);
    }

    // The "text" column is the reference for a deposit and the details for a withdrawal. The field
    // enum is carried as an int and compared after a cast.
    void fieldChecks_data()
    {
        QTest::addColumn<bool>("deposit");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
        const int none = int(TraderFundsModel::Field::None);
        const int amount = int(TraderFundsModel::Field::Amount);
        const int reference = int(TraderFundsModel::Field::Reference);
        const int details = int(TraderFundsModel::Field::Details);
        const QString required = QStringLiteral("Please fill out this field.");
        const QString minimum = QStringLiteral("Value must be greater than or equal to 100.");
        // An empty amount is reported as missing, not as below the minimum.
        QTest::newRow("empty amount") << true << QString() << QStringLiteral("UTR1") << amount << required;
        QTest::newRow("99") << true << QStringLiteral("99") << QStringLiteral("UTR1") << amount << minimum;
        // Just under the limit: a check that rounded the amount to 100 would let this row through.
        QTest::newRow("99.99") << false << QStringLiteral("99.99") << QStringLiteral("x") << amount << minimum;
        QTest::newRow("100 is enough") << true << QStringLiteral("100") << QStringLiteral("UTR1") << none << QString();
        // Both entries are wrong here, and the amount has to be the one reported.
        QTest::newRow("amount before reference") << true << QStringLiteral("50") << QString() << amount << minimum;
        QTest::newRow("empty reference") << true << QStringLiteral("500") << QString() << reference << required;
        // This check looks for empty text alone. Blank text is turned away later, by submit(), as
        // blankTextsAreRefused() shows.
        QTest::newRow("spaces pass the form check")
            << true << QStringLiteral("500") << QStringLiteral("   ") << none << QString();
        QTest::newRow("empty details") << false << QStringLiteral("500") << QString() << details << required;
        QTest::newRow("details given") << false << QStringLiteral("500") << QStringLiteral("UPI x@y") << none
                                       << QString();
    }

    void fieldChecks()
    {
        QFETCH(bool, deposit);
        QFETCH(QString, amount);
        QFETCH(QString, text);
        QFETCH(int, field);
        QFETCH(QString, message);
        // The text that does not belong to the request kind is passed empty, so a check that asked
        // for both would fail the valid rows.
        const TraderFundsModel::FieldCheck check =
            TraderFundsModel::checkFields(deposit, amount, deposit ? text : QString(), deposit ? QString() : text);
        QCOMPARE(int(check.field), field);
        QCOMPARE(check.message, message);
    }

    void quickAmountLabels_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("en_US") << QStringLiteral("en_US") << 10000 << QStringLiteral("+10,000");
        QTest::newRow("en_IN") << QStringLiteral("en_IN") << 50000 << QStringLiteral("+50,000");
        QTest::newRow("de_DE") << QStringLiteral("de_DE") << 5000 << QStringLiteral("+5.000");
        // Qt's C locale leaves out group separators by default, so the label has to ask for them
        // explicitly to give "+1,000".
        QTest::newRow("C groups too") << QStringLiteral("C") << 1000 << QStringLiteral("+1,000");
        QTest::newRow("small") << QStringLiteral("en_US") << 500 << QStringLiteral("+500");
    }

    void quickAmountLabels()
    {
        QFETCH(QString, locale);
        QFETCH(int, value);
        QFETCH(QString, label);
        QCOMPARE(TraderFundsModel::quickAmountLabel(value, QLocale(locale)), label);
    }

    void instructionTexts_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QStringList>("lines");
        // The selector adds the last four digits of the account number, 5678 from 50200012345678,
        // which tells apart two accounts at the same bank.
        QTest::newRow("bank") << kInstructions[0].toObject() << QStringLiteral("HDFC BANK (5678)")
                              << QStringList{"Payee=QUORVEX SECURITIES PVT LTD", "Bank=HDFC BANK",
                                             "A/C No=50200012345678", "IFSC=HDFC0001234"};
        // The record also carries a bank name, account number and IFSC code, but for UPI they must
        // not appear among the lines.
        QTest::newRow("upi") << kInstructions[2].toObject() << QStringLiteral("quorvex.pay@hdfcbank")
                             << QStringList{"Payee=QUORVEX SECURITIES", "UPI ID=quorvex.pay@hdfcbank"};
        // The two texts draw on different fields: the selector shows the UPI id even though the
        // address line prefers the account number.
        QTest::newRow("crypto address") << QJsonObject{{"type", "CRYPTO"},
                                                       {"accountHolderName", "Q"},
                                                       {"accountNumber", "TQ7x"},
                                                       {"upiId", "ignored"}}
                                        << QStringLiteral("ignored") << QStringList{"Payee=Q", "Address=TQ7x"};
        // An empty account number counts as missing, so the address comes from the UPI id.
        QTest::newRow("crypto falls back to the UPI id")
            << QJsonObject{{"type", "CRYPTO"}, {"accountHolderName", "Q"}, {"accountNumber", ""}, {"upiId", "w@x"}}
            << QStringLiteral("w@x") << QStringList{"Payee=Q", "Address=w@x"};
        // With neither field usable the selector is empty and the address line shows a fixed hint.
        QTest::newRow("crypto without any address")
            << QJsonObject{{"type", "CRYPTO"}, {"accountHolderName", "Q"}, {"upiId", QJsonValue::Null}} << QString()
            << QStringList{"Payee=Q", "Address=Check Profile"};
    }

    void instructionTexts()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, selector);
        QFETCH(QStringList, lines);
        // The lines are flattened to "label=value" so that one list comparison covers their
        // labels, values, order and number.
        const PaymentInstruction p = PaymentInstruction::fromJson(record);
        QCOMPARE(p.selectorLabel(), selector);
        QStringList shown;
        for (const PaymentInstruction::Line &l : p.lines())
            shown.append(l.label + u'=' + l.value);
        QCOMPARE(shown, lines);
    }

    // Follows one load through three methods. The model holds the complete list, and the chosen
    // index counts within the records of the current method.
    void methodChangeChoosesTheFirstInstruction()
    {
        m_form->open(QStringLiteral("DEPOSIT"));
        QVERIFY(m_form->isLoading());
        QTRY_COMPARE(m_form->instructions().size(), 3);
        QCOMPARE(m_form->payHeading(), QStringLiteral("Pay to BANK Account"));
        // Moves off the first entry so that the reset to 0 by the next method change can be seen.
        m_form->setInstructionIndex(1);
        QCOMPARE(m_form->chosenInstruction()->bankName, QStringLiteral("ICICI BANK"));

        // Index 0 now means the third loaded record, the first one of type UPI. No new load is
        // awaited, since the list is already complete.
        m_form->setMethod(QStringLiteral("UPI"));
        QCOMPARE(m_form->instructionIndex(), 0);
        QCOMPARE(m_form->chosenInstruction()->upiId, QStringLiteral("quorvex.pay@hdfcbank"));
        QVERIFY(m_form->showsQr());
        QCOMPARE(m_form->upiLink(), QStringLiteral("upi://pay?pa=quorvex.pay@hdfcbank&pn=QUORVEX%20SECURITIES&cu=INR"));
        // Without an amount the caption keeps its trailing space; the amount is appended straight
        // after the rupee sign.
        QCOMPARE(m_form->qrCaption(), QStringLiteral("Scan QR to pay "));
        m_form->setAmountText(QStringLiteral("2500"));
        QCOMPARE(m_form->upiLink(),
                 QStringLiteral("upi://pay?pa=quorvex.pay@hdfcbank&pn=QUORVEX%20SECURITIES&cu=INR&am=2500"));
        QCOMPARE(m_form->qrCaption(), QStringLiteral("Scan QR to pay ₹2500"));

        m_form->setMethod(QStringLiteral("CRYPTO"));
        QVERIFY(!m_form->chosenInstruction());
        QVERIFY(m_form->showsNoInstructions());
        QCOMPARE(m_form->noInstructionsText(),
                 QStringLiteral(
                     "No instructions added for CRYPTO. Please contact support or check if another method works."));
        // The heading uses a display name for the method, while the "no instructions" text uses
        // the plain method code.
        QCOMPARE(m_form->payHeading(), QStringLiteral("Pay to USDT (TRC20) Account"));
    }

    // An error answer without a body must still end the loading state, or the window would wait
    // for a list that does not come.
    void failedInstructionLoadLeavesTheListEmpty()
    {
        m_answers.insert("/api/trader/funds/bank-details", LoopbackResponse{500, QByteArray()});
        m_form->open(QStringLiteral("DEPOSIT"));
        QTRY_VERIFY(!m_form->isLoading());
        QVERIFY(m_form->instructions().isEmpty());
        QVERIFY(m_form->showsNoInstructions());
    }

    void copyPutsTheValueOnTheClipboard()
    {
        m_form->copy(QStringLiteral("A/C No"), QStringLiteral("50200012345678"));
        QCOMPARE(m_copied, QStringList{QStringLiteral("50200012345678")});
        QCOMPARE(m_form->successText(), QStringLiteral("Copied A/C No"));
        // The notice removes itself after its short delay. The check above runs before the event
        // loop gets a turn, so it still finds the text.
        QTRY_VERIFY(m_form->successText().isEmpty());
    }

    void blankTextsAreRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("error");
        QTest::newRow("deposit") << QStringLiteral("DEPOSIT")
                                 << QStringLiteral("Please provide Transaction UTR / Reference Number.");
        QTest::newRow("withdrawal") << QStringLiteral("WITHDRAW")
                                    << QStringLiteral("Please provide bank details for withdrawal.");
    }

    // Both texts are set to whitespace, so whichever one the request kind uses is blank. submit()
    // must refuse at once: it returns false, sets the error and leaves the server without a
    // request.
    void blankTextsAreRefused()
    {
        QFETCH(QString, type);
        QFETCH(QString, error);
        m_form->open(type);
        m_form->setAmountText(QStringLiteral("1000"));
        m_form->setReference(QStringLiteral("   "));
        m_form->setDetails(QStringLiteral(" \n "));
        QVERIFY(!m_form->submit());
        QCOMPARE(m_form->errorText(), error);
        QVERIFY(!m_form->isBusy());
        QVERIFY(requestsOf("/trader/funds/deposit").isEmpty());
        QVERIFY(requestsOf("/trader/funds/withdraw").isEmpty());
    }

    // The expected bodies are complete: a deposit carries referenceId and no details, a withdrawal
    // the reverse, although the test fills in both. The amount goes out as a JSON number, so
    // "2500.50" becomes 2500.5.
    void submissions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("success");
        QTest::newRow("deposit") << QStringLiteral("DEPOSIT") << QByteArray("/trader/funds/deposit")
                                 << QJsonObject{{"amount", 2500.5}, {"method", "UPI"}, {"referenceId", "UTR-991"}}
                                 << QStringLiteral("Deposit request submitted successfully.");
        QTest::newRow("withdrawal") << QStringLiteral("WITHDRAW") << QByteArray("/trader/funds/withdraw")
                                    << QJsonObject{{"amount", 2500.5}, {"method", "UPI"}, {"details", "me@okaxis"}}
                                    << QStringLiteral("Withdrawal request submitted successfully.");
    }

    void submissions()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, success);
        // A refusal first: the entries stay and the message shows.
        m_answers.insert("/api" + path,
                         LoopbackResponse{422, envelope(QJsonValue(), false, QStringLiteral("Not allowed"))});
        m_form->open(type);
        m_form->setAmountText(QStringLiteral("2500.50"));
        m_form->setMethod(QStringLiteral("UPI"));
        // The surrounding spaces must be trimmed before sending; the expected body has "UTR-991".
        m_form->setReference(QStringLiteral(" UTR-991 "));
        m_form->setDetails(QStringLiteral("me@okaxis"));
        QVERIFY(m_form->submit());
        // The model is busy as soon as submit() returns, before an answer can arrive, and
        // canSubmit() turns false so that the same request is not sent twice.
        QVERIFY(m_form->isBusy());
        QVERIFY(!m_form->canSubmit());
        QTRY_COMPARE(m_form->errorText(), QStringLiteral("Not allowed"));
        QVERIFY(!m_form->isBusy());

        m_answers.insert("/api" + path, LoopbackResponse{200, envelope(QJsonObject{{"id", 9}})});
        // Set up before the submission so that the signal cannot slip past it.
        QSignalSpy closing(m_form.get(), &TraderFundsModel::closeRequested);
        QVERIFY(m_form->submit());
        QVERIFY(m_form->errorText().isEmpty());
        QTRY_COMPARE(m_form->successText(), success);
        // wait() counts emissions from its own start, so the close request has to follow the
        // success text with a delay, leaving the user time to read it.
        QVERIFY(closing.wait(5000));
        // An accepted request empties the form, unlike a refusal or the window's cancel button,
        // which keep the entries.
        QVERIFY(m_form->amountText().isEmpty());
        QVERIFY(m_form->reference().isEmpty());
        QVERIFY(m_form->details().isEmpty());
        QVERIFY(m_form->successText().isEmpty());

        const QList<LoopbackRequest> sent = requestsOf(path);
        // The refused request and the accepted one. The second was sent without typing anything
        // again, so its body also proves that the entries survived the refusal.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(sent.last().body).object(), body);
    }

    void failureWithoutMessage()
    {
        // HTTP status 200 with an envelope that reports no success and has no message: the two
        // signals disagree.
        m_answers.insert("/api/trader/funds/withdraw", LoopbackResponse{200, envelope(QJsonValue(), false)});
        m_form->open(QStringLiteral("WITHDRAW"));
        m_form->setAmountText(QStringLiteral("500"));
        m_form->setDetails(QStringLiteral("x"));
        QVERIFY(m_form->submit());
        // Any successful HTTP answer counts as accepted.
        QTRY_COMPARE(m_form->successText(), QStringLiteral("Withdrawal request submitted successfully."));

        m_server.reset(); // nobody answers now
        m_form->setAmountText(QStringLiteral("500"));
        m_form->setDetails(QStringLiteral("x"));
        QVERIFY(m_form->submit());
        QTRY_VERIFY(!m_form->isBusy());
        // No envelope came back, so the text has to stem from the network error. One word is
        // compared without regard to case, as the rest of the wording may differ between
        // platforms.
        QVERIFY(m_form->errorText().contains(QStringLiteral("refused"), Qt::CaseInsensitive));
    }

    // The view is 80 wide, so these scales give whole image widths of 80, 100, 120 and 160 pixels,
    // and the int() in the width check cuts nothing off.
    void qrCodeIsSharpAtEveryScale_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("1.25x") << 1.25;
        QTest::newRow("1.5x") << 1.5;
        QTest::newRow("2x") << 2.0;
    }

    void qrCodeIsSharpAtEveryScale()
    {
        QFETCH(qreal, dpr);
        QrCodeView view(80);
        view.setText(UpiPaymentLink::build(QStringLiteral("quorvex.pay@hdfcbank"), QStringLiteral("QUORVEX SECURITIES"),
                                           QStringLiteral("50000")));
        const QrMatrix &m = view.matrix();
        QVERIFY(!m.isNull());
        const QImage image = view.render(dpr);
        QCOMPARE(image.width(), int(80 * dpr));
        // Whole pixels per module: every pixel is black or white, and the three finder patterns sit where the
        // module grid says, with at least one module of white around the code.
        const int module = image.width() / (m.size() + 2);
        // The division leaves room for one extra module on both sides. A code 33 modules wide in
        // 100 pixels, for example, gets 100 / 35 = 2 pixels per module; in 120 pixels it gets 3.
        // Zero would mean the code has too many modules for the image.
        QVERIFY(module >= 1);
        // Centres the code by splitting the leftover pixels: (100 - 2 * 33) / 2 = 17 in that
        // example.
        const int offset = (image.width() - module * m.size()) / 2;
        QVERIFY(offset >= module);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                QVERIFY(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255));
                // Keeps the coordinates given to isDark() within the matrix. Pixels outside the
                // code count as light, so the border is checked to be white by the same
                // comparison.
                const bool inside =
                    x >= offset && y >= offset && x < offset + module * m.size() && y < offset + module * m.size();
                // Integer division maps a pixel back to its module: with offset 17 and 2 pixels
                // per module, x = 20 gives 3 / 2 = 1, the second column.
                const bool dark = inside && m.isDark((x - offset) / module, (y - offset) / module);
                if ((px == qRgb(0, 0, 0)) != dark)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 off the module grid").arg(x).arg(y)));
            }
        }
        // Finder pattern corners are dark, the separators light.
        for (auto [fx, fy] : {std::pair{0, 0}, std::pair{m.size() - 7, 0}, std::pair{0, m.size() - 7}}) {
            // A finder pattern is 7 by 7, so it starts at size - 7 on the far sides; the bottom
            // right corner has none. Offsets 0 and 6 are on the dark frame and 3 is the dark
            // centre.
            QVERIFY(m.isDark(fx, fy) && m.isDark(fx + 6, fy + 6) && m.isDark(fx + 3, fy + 3));
            // Offset 1 lies in the light ring between the frame and the centre.
            QVERIFY(!m.isDark(fx + 1, fy + 1));
        }
    }

    void messagesMoveNothing()
    {
        // Field hints, the error box and the "Copied" notice have their room from the start: a click aimed at a
        // button lands on it whichever of them has appeared meanwhile.
        m_answers.insert("/api/trader/funds/deposit",
                         LoopbackResponse{422, envelope(QJsonValue(), false, QStringLiteral("Deposits are paused"))});
        // The host must be shown, since isVisible() is false for a child of a hidden parent. It is
        // declared before the window, which is its child on the stack, so the window is destroyed
        // first and the host does not try to delete it.
        QWidget host;
        host.resize(1100, 760);
        host.show();
        WorkspaceWindows windows;
        TraderFundsWindow window(&host, windows, *m_rest, kFast, 0);
        windows.openTraderFunds(QStringLiteral("DEPOSIT"));
        QTRY_VERIFY(window.findChild<QWidget *>(QStringLiteral("instructionBox"))->isVisible());
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("amountField")), QStringLiteral("500"));
        // Gives a position in host coordinates. Layout changes are posted as events, so without
        // delivering them first a shift would go unnoticed and the comparison would pass wrongly.
        const auto where = [&](QWidget *widget) {
            QCoreApplication::sendPostedEvents(); // pending layouts
            return widget->mapTo(&host, QPoint(0, 0));
        };
        auto *copy = window.findChild<QPushButton *>(QStringLiteral("copy_IFSC"));
        // The reference positions are taken after the instructions have appeared, because their
        // arrival may change the layout; from here on nothing may move.
        const QPoint ok = where(window.okButton());
        const QPoint top = where(&window);
        const QPoint copyAt = where(copy);

        window.okButton()->click(); // no reference: refused at the field
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("referenceHint"))->isVisible());
        QCOMPARE(where(window.okButton()), ok);

        copy->click();
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("successBox"))->isVisible());
        QCOMPARE(where(copy), copyAt);
        QCOMPARE(where(window.okButton()), ok);

        // With a reference the form check passes, so this click reaches the server and its 422
        // answer brings up the error box.
        QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("referenceField")), QStringLiteral("UTR-1"));
        window.okButton()->click();
        QTRY_VERIFY(window.findChild<QLabel *>(QStringLiteral("errorBox"))->isVisible());
        QCOMPARE(where(window.okButton()), ok);
        QCOMPARE(where(copy), copyAt);
        QCOMPARE(where(&window), top);
    }

    void windowKeepsEntriesAndQuickButtonsSet()
    {
        QWidget host;
        host.resize(1100, 760);
        host.show();
        WorkspaceWindows windows;
        TraderFundsWindow window(&host, windows, *m_rest, kFast, 0);
        windows.openTraderFunds(QStringLiteral("DEPOSIT"));
        // The window follows the open flag directly, without a turn of the event loop.
        QVERIFY(window.isOpen());
        QCOMPARE(window.title(), QStringLiteral("Request Deposit"));
        QCOMPARE(window.okButton()->text(), QStringLiteral("Submit Deposit"));
        QVERIFY(!window.okButton()->isEnabled()); // no amount yet
        QTRY_VERIFY(window.findChild<QWidget *>(QStringLiteral("instructionBox"))->isVisible());

        // The same pointer is used after closing and reopening below, so the window has to keep
        // its widgets and not build them anew.
        auto *amount = window.findChild<QLineEdit *>(QStringLiteral("amountField"));
        QTest::keyClicks(amount, QStringLiteral("250"));
        // With 250 typed before, adding would give 5250.
        window.findChild<QPushButton *>(QStringLiteral("quick5000"))->click();
        QCOMPARE(amount->text(), QStringLiteral("5000")); // set, not added
        window.findChild<QPushButton *>(QStringLiteral("quick500"))->click();
        QCOMPARE(window.form().amountText(), QStringLiteral("500"));
        QVERIFY(window.okButton()->isEnabled());

        // The form check stops a deposit without a reference, at the field.
        window.okButton()->click();
        auto *hint = window.findChild<QLabel *>(QStringLiteral("referenceHint"));
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Please fill out this field."));
        QVERIFY(requestsOf("/trader/funds/deposit").isEmpty());

        // Copy buttons of the chosen instruction.
        window.findChild<QPushButton *>(QStringLiteral("copy_IFSC"))->click();
        // The window copies to the application's clipboard. The value belongs to the first
        // instruction, which is chosen without any action by the user.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("HDFC0001234"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("successBox"))->text(), QStringLiteral("Copied IFSC"));

        // Closing keeps the entries; the withdrawal shows them too.
        window.cancelButton()->click();
        // Cancel must clear the shared flag as well, or the workspace would still take the window
        // for open.
        QVERIFY(!windows.isTraderFundsOpen());
        windows.openTraderFunds(QStringLiteral("WITHDRAW"));
        QCOMPARE(window.title(), QStringLiteral("Request Withdrawal"));
        // Deposit and withdrawal share one form, so the amount set by the quick button carries
        // over to the other kind.
        QCOMPARE(amount->text(), QStringLiteral("500"));
        QVERIFY(!window.findChild<QWidget *>(QStringLiteral("instructionBox"))->isVisible());
        QVERIFY(window.findChild<QPlainTextEdit *>(QStringLiteral("detailsField"))->isVisible());
    }
};

// Supplies main() with the application object that the widgets and the clipboard need. The moc
// output is included below because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(TestTraderFunds)
#include "tst_traderfunds.moc"
