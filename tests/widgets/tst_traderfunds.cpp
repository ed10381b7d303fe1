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

using namespace Qt::Literals::StringLiterals;

namespace {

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

class TestTraderFunds : public QObject
{
    Q_OBJECT

    QHash<QByteArray, LoopbackResponse> m_answers;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<RestClient> m_rest;
    QStringList m_copied;
    std::unique_ptr<TraderFundsModel> m_form;

    static constexpr TraderFundsTimings kFast{40, 40};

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

    void init()
    {
        m_answers.clear();
        m_answers.insert("/api/trader/funds/bank-details", LoopbackResponse{200, envelope(kInstructions)});
        m_server = std::make_unique<LoopbackServer>();
        m_server->setHandler([this](const LoopbackRequest &r) {
            return m_answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, u"Not found"_s)});
        });
        m_network = std::make_unique<QNetworkAccessManager>();
        const QString base = m_server->url(u"/api"_s).toString();
        m_rest = std::make_unique<RestClient>(
            *m_network, [base] { return base; }, [] { return u"token"_s; }, [] {});
        m_copied.clear();
        m_form = std::make_unique<TraderFundsModel>(
            *m_rest, [this](const QString &t) { m_copied.append(t); }, kFast);
    }

    void cleanup()
    {
        m_form.reset();
        m_rest.reset();
        m_server.reset();
    }

    void upiLink_data()
    {
        QTest::addColumn<QString>("upiId");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("link");
        QTest::newRow("with amount") << u"quorvex.pay@hdfcbank"_s << u"QUORVEX SECURITIES"_s << u"5000"_s
                                     << u"upi://pay?pa=quorvex.pay@hdfcbank&pn=QUORVEX%20SECURITIES&cu=INR&am=5000"_s;
        QTest::newRow("without amount") << u"quorvex.pay@hdfcbank"_s << u"QUORVEX SECURITIES"_s << QString()
                                        << u"upi://pay?pa=quorvex.pay@hdfcbank&pn=QUORVEX%20SECURITIES&cu=INR"_s;
        QTest::newRow("amount as typed") << u"a@b"_s << u"X"_s << u"250.50"_s
                                         << u"upi://pay?pa=a@b&pn=X&cu=INR&am=250.50"_s;
        QTest::newRow("ampersand, equals and plus")
            << u"a@b"_s << u"A&B=C+D"_s << QString() << u"upi://pay?pa=a@b&pn=A%26B%3DC%2BD&cu=INR"_s;
        QTest::newRow("marks a URI component keeps")
            << u"a@b"_s << u"O'Neil (HUF) *1*"_s << QString() << u"upi://pay?pa=a@b&pn=O'Neil%20(HUF)%20*1*&cu=INR"_s;
        QTest::newRow("non-ASCII in UTF-8")
            << u"a@b"_s << u"Rāj Kumār"_s << QString() << u"upi://pay?pa=a@b&pn=R%C4%81j%20Kum%C4%81r&cu=INR"_s;
    }

    void upiLink()
    {
        QFETCH(QString, upiId);
        QFETCH(QString, payee);
        QFETCH(QString, amount);
        QFETCH(QString, link);
        QCOMPARE(UpiPaymentLink::build(upiId, payee, amount), link);
    }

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
        const QString required = u"Please fill out this field."_s;
        const QString minimum = u"Value must be greater than or equal to 100."_s;
        QTest::newRow("empty amount") << true << QString() << u"UTR1"_s << amount << required;
        QTest::newRow("99") << true << u"99"_s << u"UTR1"_s << amount << minimum;
        QTest::newRow("99.99") << false << u"99.99"_s << u"x"_s << amount << minimum;
        QTest::newRow("100 is enough") << true << u"100"_s << u"UTR1"_s << none << QString();
        QTest::newRow("amount before reference") << true << u"50"_s << QString() << amount << minimum;
        QTest::newRow("empty reference") << true << u"500"_s << QString() << reference << required;
        QTest::newRow("spaces pass the form check") << true << u"500"_s << u"   "_s << none << QString();
        QTest::newRow("empty details") << false << u"500"_s << QString() << details << required;
        QTest::newRow("details given") << false << u"500"_s << u"UPI x@y"_s << none << QString();
    }

    void fieldChecks()
    {
        QFETCH(bool, deposit);
        QFETCH(QString, amount);
        QFETCH(QString, text);
        QFETCH(int, field);
        QFETCH(QString, message);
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
        QTest::newRow("en_US") << u"en_US"_s << 10000 << u"+10,000"_s;
        QTest::newRow("en_IN") << u"en_IN"_s << 50000 << u"+50,000"_s;
        QTest::newRow("de_DE") << u"de_DE"_s << 5000 << u"+5.000"_s;
        QTest::newRow("C groups too") << u"C"_s << 1000 << u"+1,000"_s;
        QTest::newRow("small") << u"en_US"_s << 500 << u"+500"_s;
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
        QTest::newRow("bank") << kInstructions[0].toObject() << u"HDFC BANK (5678)"_s
                              << QStringList{"Payee=QUORVEX SECURITIES PVT LTD", "Bank=HDFC BANK",
                                             "A/C No=50200012345678", "IFSC=HDFC0001234"};
        QTest::newRow("upi") << kInstructions[2].toObject() << u"quorvex.pay@hdfcbank"_s
                             << QStringList{"Payee=QUORVEX SECURITIES", "UPI ID=quorvex.pay@hdfcbank"};
        QTest::newRow("crypto address") << QJsonObject{{"type", "CRYPTO"},
                                                       {"accountHolderName", "Q"},
                                                       {"accountNumber", "TQ7x"},
                                                       {"upiId", "ignored"}}
                                        << u"ignored"_s << QStringList{"Payee=Q", "Address=TQ7x"};
        QTest::newRow("crypto falls back to the UPI id")
            << QJsonObject{{"type", "CRYPTO"}, {"accountHolderName", "Q"}, {"accountNumber", ""}, {"upiId", "w@x"}}
            << u"w@x"_s << QStringList{"Payee=Q", "Address=w@x"};
        QTest::newRow("crypto without any address")
            << QJsonObject{{"type", "CRYPTO"}, {"accountHolderName", "Q"}, {"upiId", QJsonValue::Null}} << QString()
            << QStringList{"Payee=Q", "Address=Check Profile"};
    }

    void instructionTexts()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, selector);
        QFETCH(QStringList, lines);
        const PaymentInstruction p = PaymentInstruction::fromJson(record);
        QCOMPARE(p.selectorLabel(), selector);
        QStringList shown;
        for (const PaymentInstruction::Line &l : p.lines())
            shown.append(l.label + u'=' + l.value);
        QCOMPARE(shown, lines);
    }

    void methodChangeChoosesTheFirstInstruction()
    {
        m_form->open(u"DEPOSIT"_s);
        QVERIFY(m_form->isLoading());
        QTRY_COMPARE(m_form->instructions().size(), 3);
        QCOMPARE(m_form->payHeading(), u"Pay to BANK Account"_s);
        m_form->setInstructionIndex(1);
        QCOMPARE(m_form->chosenInstruction()->bankName, u"ICICI BANK"_s);

        m_form->setMethod(u"UPI"_s);
        QCOMPARE(m_form->instructionIndex(), 0);
        QCOMPARE(m_form->chosenInstruction()->upiId, u"quorvex.pay@hdfcbank"_s);
        QVERIFY(m_form->showsQr());
        QCOMPARE(m_form->upiLink(), u"upi://pay?pa=quorvex.pay@hdfcbank&pn=QUORVEX%20SECURITIES&cu=INR"_s);
        QCOMPARE(m_form->qrCaption(), u"Scan QR to pay "_s);
        m_form->setAmountText(u"2500"_s);
        QCOMPARE(m_form->upiLink(), u"upi://pay?pa=quorvex.pay@hdfcbank&pn=QUORVEX%20SECURITIES&cu=INR&am=2500"_s);
        QCOMPARE(m_form->qrCaption(), u"Scan QR to pay ₹2500"_s);

        m_form->setMethod(u"CRYPTO"_s);
        QVERIFY(!m_form->chosenInstruction());
        QVERIFY(m_form->showsNoInstructions());
        QCOMPARE(m_form->noInstructionsText(),
                 u"No instructions added for CRYPTO. Please contact support or check if another method works."_s);
        QCOMPARE(m_form->payHeading(), u"Pay to USDT (TRC20) Account"_s);
    }

    void failedInstructionLoadLeavesTheListEmpty()
    {
        m_answers.insert("/api/trader/funds/bank-details", LoopbackResponse{500, QByteArray()});
        m_form->open(u"DEPOSIT"_s);
        QTRY_VERIFY(!m_form->isLoading());
        QVERIFY(m_form->instructions().isEmpty());
        QVERIFY(m_form->showsNoInstructions());
    }

    void copyPutsTheValueOnTheClipboard()
    {
        m_form->copy(u"A/C No"_s, u"50200012345678"_s);
        QCOMPARE(m_copied, QStringList{u"50200012345678"_s});
        QCOMPARE(m_form->successText(), u"Copied A/C No"_s);
        QTRY_VERIFY(m_form->successText().isEmpty());
    }

    void blankTextsAreRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("error");
        QTest::newRow("deposit") << u"DEPOSIT"_s << u"Please provide Transaction UTR / Reference Number."_s;
        QTest::newRow("withdrawal") << u"WITHDRAW"_s << u"Please provide bank details for withdrawal."_s;
    }

    void blankTextsAreRefused()
    {
        QFETCH(QString, type);
        QFETCH(QString, error);
        m_form->open(type);
        m_form->setAmountText(u"1000"_s);
        m_form->setReference(u"   "_s);
        m_form->setDetails(u" \n "_s);
        QVERIFY(!m_form->submit());
        QCOMPARE(m_form->errorText(), error);
        QVERIFY(!m_form->isBusy());
        QVERIFY(requestsOf("/trader/funds/deposit").isEmpty());
        QVERIFY(requestsOf("/trader/funds/withdraw").isEmpty());
    }

    void submissions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("success");
        QTest::newRow("deposit") << u"DEPOSIT"_s << QByteArray("/trader/funds/deposit")
                                 << QJsonObject{{"amount", 2500.5}, {"method", "UPI"}, {"referenceId", "UTR-991"}}
                                 << u"Deposit request submitted successfully."_s;
        QTest::newRow("withdrawal") << u"WITHDRAW"_s << QByteArray("/trader/funds/withdraw")
                                    << QJsonObject{{"amount", 2500.5}, {"method", "UPI"}, {"details", "me@okaxis"}}
                                    << u"Withdrawal request submitted successfully."_s;
    }

    void submissions()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, success);
        // A refusal first: the entries stay and the message shows.
        m_answers.insert("/api" + path, LoopbackResponse{422, envelope(QJsonValue(), false, u"Not allowed"_s)});
        m_form->open(type);
        m_form->setAmountText(u"2500.50"_s);
        m_form->setMethod(u"UPI"_s);
        m_form->setReference(u" UTR-991 "_s);
        m_form->setDetails(u"me@okaxis"_s);
        QVERIFY(m_form->submit());
        QVERIFY(m_form->isBusy());
        QVERIFY(!m_form->canSubmit());
        QTRY_COMPARE(m_form->errorText(), u"Not allowed"_s);
        QVERIFY(!m_form->isBusy());

        m_answers.insert("/api" + path, LoopbackResponse{200, envelope(QJsonObject{{"id", 9}})});
        QSignalSpy closing(m_form.get(), &TraderFundsModel::closeRequested);
        QVERIFY(m_form->submit());
        QVERIFY(m_form->errorText().isEmpty());
        QTRY_COMPARE(m_form->successText(), success);
        QVERIFY(closing.wait(5000));
        QVERIFY(m_form->amountText().isEmpty());
        QVERIFY(m_form->reference().isEmpty());
        QVERIFY(m_form->details().isEmpty());
        QVERIFY(m_form->successText().isEmpty());

        const QList<LoopbackRequest> sent = requestsOf(path);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(sent.last().body).object(), body);
    }

    void failureWithoutMessage()
    {
        m_answers.insert("/api/trader/funds/withdraw", LoopbackResponse{200, envelope(QJsonValue(), false)});
        m_form->open(u"WITHDRAW"_s);
        m_form->setAmountText(u"500"_s);
        m_form->setDetails(u"x"_s);
        QVERIFY(m_form->submit());
        // Any successful HTTP answer counts as accepted.
        QTRY_COMPARE(m_form->successText(), u"Withdrawal request submitted successfully."_s);

        m_server.reset(); // nobody answers now
        m_form->setAmountText(u"500"_s);
        m_form->setDetails(u"x"_s);
        QVERIFY(m_form->submit());
        QTRY_VERIFY(!m_form->isBusy());
        QVERIFY(m_form->errorText().contains(u"refused"_s, Qt::CaseInsensitive));
    }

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
        view.setText(UpiPaymentLink::build(u"quorvex.pay@hdfcbank"_s, u"QUORVEX SECURITIES"_s, u"50000"_s));
        const QrMatrix &m = view.matrix();
        QVERIFY(!m.isNull());
        const QImage image = view.render(dpr);
        QCOMPARE(image.width(), int(80 * dpr));
        // Whole pixels per module: every pixel is black or white, and the three finder patterns sit where the
        // module grid says, with at least one module of white around the code.
        const int module = image.width() / (m.size() + 2);
        QVERIFY(module >= 1);
        const int offset = (image.width() - module * m.size()) / 2;
        QVERIFY(offset >= module);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                QVERIFY(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255));
                const bool inside =
                    x >= offset && y >= offset && x < offset + module * m.size() && y < offset + module * m.size();
                const bool dark = inside && m.isDark((x - offset) / module, (y - offset) / module);
                if ((px == qRgb(0, 0, 0)) != dark)
                    QFAIL(qPrintable(u"pixel %1,%2 off the module grid"_s.arg(x).arg(y)));
            }
        }
        // Finder pattern corners are dark, the separators light.
        for (auto [fx, fy] : {std::pair{0, 0}, std::pair{m.size() - 7, 0}, std::pair{0, m.size() - 7}}) {
            QVERIFY(m.isDark(fx, fy) && m.isDark(fx + 6, fy + 6) && m.isDark(fx + 3, fy + 3));
            QVERIFY(!m.isDark(fx + 1, fy + 1));
        }
    }

    void messagesMoveNothing()
    {
        // Field hints, the error box and the "Copied" notice have their room from the start: a click aimed at a
        // button lands on it whichever of them has appeared meanwhile.
        m_answers.insert("/api/trader/funds/deposit",
                         LoopbackResponse{422, envelope(QJsonValue(), false, u"Deposits are paused"_s)});
        QWidget host;
        host.resize(1100, 760);
        host.show();
        WorkspaceWindows windows;
        TraderFundsWindow window(&host, windows, *m_rest, kFast, 0);
        windows.openTraderFunds(u"DEPOSIT"_s);
        QTRY_VERIFY(window.findChild<QWidget *>(u"instructionBox"_s)->isVisible());
        QTest::keyClicks(window.findChild<QLineEdit *>(u"amountField"_s), u"500"_s);
        const auto where = [&](QWidget *widget) {
            QCoreApplication::sendPostedEvents(); // pending layouts
            return widget->mapTo(&host, QPoint(0, 0));
        };
        auto *copy = window.findChild<QPushButton *>(u"copy_IFSC"_s);
        const QPoint ok = where(window.okButton());
        const QPoint top = where(&window);
        const QPoint copyAt = where(copy);

        window.okButton()->click(); // no reference: refused at the field
        QVERIFY(window.findChild<QLabel *>(u"referenceHint"_s)->isVisible());
        QCOMPARE(where(window.okButton()), ok);

        copy->click();
        QVERIFY(window.findChild<QLabel *>(u"successBox"_s)->isVisible());
        QCOMPARE(where(copy), copyAt);
        QCOMPARE(where(window.okButton()), ok);

        QTest::keyClicks(window.findChild<QLineEdit *>(u"referenceField"_s), u"UTR-1"_s);
        window.okButton()->click();
        QTRY_VERIFY(window.findChild<QLabel *>(u"errorBox"_s)->isVisible());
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
        windows.openTraderFunds(u"DEPOSIT"_s);
        QVERIFY(window.isOpen());
        QCOMPARE(window.title(), u"Request Deposit"_s);
        QCOMPARE(window.okButton()->text(), u"Submit Deposit"_s);
        QVERIFY(!window.okButton()->isEnabled()); // no amount yet
        QTRY_VERIFY(window.findChild<QWidget *>(u"instructionBox"_s)->isVisible());

        auto *amount = window.findChild<QLineEdit *>(u"amountField"_s);
        QTest::keyClicks(amount, u"250"_s);
        window.findChild<QPushButton *>(u"quick5000"_s)->click();
        QCOMPARE(amount->text(), u"5000"_s); // set, not added
        window.findChild<QPushButton *>(u"quick500"_s)->click();
        QCOMPARE(window.form().amountText(), u"500"_s);
        QVERIFY(window.okButton()->isEnabled());

        // The form check stops a deposit without a reference, at the field.
        window.okButton()->click();
        auto *hint = window.findChild<QLabel *>(u"referenceHint"_s);
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), u"Please fill out this field."_s);
        QVERIFY(requestsOf("/trader/funds/deposit").isEmpty());

        // Copy buttons of the chosen instruction.
        window.findChild<QPushButton *>(u"copy_IFSC"_s)->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"HDFC0001234"_s);
        QCOMPARE(window.findChild<QLabel *>(u"successBox"_s)->text(), u"Copied IFSC"_s);

        // Closing keeps the entries; the withdrawal shows them too.
        window.cancelButton()->click();
        QVERIFY(!windows.isTraderFundsOpen());
        windows.openTraderFunds(u"WITHDRAW"_s);
        QCOMPARE(window.title(), u"Request Withdrawal"_s);
        QCOMPARE(amount->text(), u"500"_s);
        QVERIFY(!window.findChild<QWidget *>(u"instructionBox"_s)->isVisible());
        QVERIFY(window.findChild<QPlainTextEdit *>(u"detailsField"_s)->isVisible());
    }
};

QTEST_MAIN(TestTraderFunds)
#include "tst_traderfunds.moc"
