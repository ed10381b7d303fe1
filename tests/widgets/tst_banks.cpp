// The Bank Manager view offscreen, built by the workspace's view factory and hosted in the bottom panel of a window,
// against a scripted server: the frame, tabs, rows and footer; the gateway form for a new and a stored gateway;
// enabling, disabling and deleting through the confirmation; the alerts of refusals; and closing the tab, which
// leaves no dialog behind.

#include "admin/banks/bankmanagerview.h"
#include "admin/banks/gatewayformwindow.h"
#include "app/banks/bankmanagermodel.h"
#include "app/navigator/navigatorstore.h"
#include "app/table/kittablemodel.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "core/brokerstore.h"
#include "core/directoryfetch.h"
#include "core/updatechecker.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/tabstrip.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"
#include "workspace/workspaceservices.h"
#include "workspace/workspaceviewfactory.h"

#include "bottomviewhost.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The ids have gaps on purpose of no test relying on id and row being equal; helpers look rows up
// by id. Two BANK and two UPI entries give the tab and footer counts, and id 4 is the only
// inactive one. The UPI entries carry the same filler bank fields that the form is expected to
// send for a UPI gateway.
const char *kGateways = R"([
    {"id":1,"type":"BANK","accountHolderName":"QUORVEX SECURITIES PVT LTD","bankName":"HDFC BANK",
     "accountNumber":"50200012345678","ifscCode":"HDFC0001234","upiId":null,"active":true},
    {"id":3,"type":"UPI","accountHolderName":"QUORVEX SECURITIES","bankName":"UPI","accountNumber":"0",
     "ifscCode":"UPI0000000","upiId":"quorvex.pay@hdfcbank","active":true},
    {"id":4,"type":"UPI","accountHolderName":"QUORVEX SECURITIES","bankName":"UPI","accountNumber":"0",
     "ifscCode":"UPI0000000","upiId":"quorvex.old@okaxis","active":false},
    {"id":6,"type":"BANK",
     "accountHolderName":"SHREE SIDDHIVINAYAK CAPITAL MARKETS AND COMMODITY BROKING PRIVATE LIMITED",
     "bankName":"STATE BANK OF INDIA","accountNumber":"38456712094","ifscCode":"SBIN0004321","upiId":null,
     "active":true}
])";

/// With QUORVEX_SCREENSHOTS set to a folder, the window is saved there as a PNG for a look.
void shoot(QWidget *widget, const QString &name)
{
    // An unset variable reads as empty, so an ordinary run writes nothing.
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (!dir.isEmpty())
        widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

using Action = GatewayCellDelegate::Action;

} // namespace

// init() puts a handler before the scripted answers, open() signs in and has the view built, and
// the helpers then act on the view by gateway id and count what reached the server. The object
// lives through all tests, so what a test leaves in its members has to be cleared in init() or
// cleanup().
class TestBanksView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    // Stays for the whole run; open() fills it and cleanup() closes it.
    BottomViewHost<> m_host;
    // Borrowed from the hosted panel and used unchecked by the helpers, so they need a successful
    // open() first. It dangles once the tab or the host is closed.
    BankManagerView *m_view = nullptr;
    /// Answers by method and path ("POST /api/admin/banks"), before the run's answers by path.
    QHash<QByteArray, LoopbackResponse> m_byMethod;

    // False when the sign-in fails, when the view built for "bank-manager" is of another type, or
    // when loading takes over 10 seconds. Answers for the first load have to be scripted before
    // the call.
    bool open()
    {
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), {QStringLiteral("BANK_MANAGE")}))
            return false;
        m_view = qobject_cast<BankManagerView *>(m_host.open(*f, QStringLiteral("bank-manager")));
        if (!m_view)
            return false;
        new QAbstractItemModelTester(m_view->model()->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_view);
        return QTest::qWaitFor([this] { return !m_view->model()->loading(); }, 10000);
    }
    // The path is given without its /api prefix, as for sent(): "PATCH" with
    // "/admin/banks/3/toggle" is stored as "PATCH /api/admin/banks/3/toggle", the form the handler
    // in init() builds from a request. A second call for the same pair replaces the first.
    void answerMethod(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body,
                      int delayMs = 0)
    {
        m_byMethod.insert(method + " /api" + path, LoopbackResponse{status, body, delayMs});
    }
    // Counting by path alone would mix the list's GET with the POST of a new gateway, which share
    // /admin/banks.
    int sent(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : f->requestsTo(path))
            n += r.method == method ? 1 : 0;
        return n;
    }
    // The loop runs on past a match, so the last one in the list wins. No match, or a body that is
    // no JSON object, gives an empty object.
    QJsonObject lastBody(const QByteArray &method, const QByteArray &path) const
    {
        QJsonObject body;
        for (const LoopbackRequest &r : f->requestsTo(path)) {
            if (r.method == method)
                body = QJsonDocument::fromJson(r.body).object();
        }
        return body;
    }
    // Looks through the whole window by object name and type; null when either does not fit.
    template <typename T>
    T *find(const QString &name) const
    {
        return m_host.window->findChild<T *>(name);
    }
    // The table keys its rows by text, so the numeric id is converted first.
    int rowOf(qint64 id) const { return m_view->model()->table()->rowOf(QString::number(id)); }
    QString cell(qint64 id, int column) const
    {
        return m_view->model()->table()->index(rowOf(id), column).data().toString();
    }
    // The buttons are painted in the cell and are no widgets, so the click goes to the table's
    // viewport at the middle of the painted rectangle.
    void clickAction(qint64 id, Action action)
    {
        QTest::mouseClick(m_view->table()->viewport(), Qt::LeftButton, {},
                          m_view->actionButtonRect(id, action).center());
    }
    void rightClick(qint64 id)
    {
        const QPoint p = m_view->table()
                             ->visualRect(m_view->model()->table()->index(rowOf(id), BankManagerModel::TypeColumn))
                             .center();
        // A mouse click sent by QtTest straight to a widget brings no context menu event, so one
        // is built by hand. sendEvent() delivers it before returning, and the menu can be checked
        // right after.
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, m_view->table()->viewport()->mapToGlobal(p));
        QApplication::sendEvent(m_view->table()->viewport(), &event);
    }
    QStringList menuLabels() const
    {
        QStringList out;
        // Separators become a dash, so one list comparison covers the labels, their order and the
        // grouping.
        for (const ContextMenuEntry &e : m_view->contextMenu()->shownEntries())
            out.append(e.separator ? QStringLiteral("—") : e.label);
        return out;
    }
    void chooseMenu(const QString &label)
    {
        const int at = m_view->contextMenu()->indexOfLabel(label);
        // In a helper, QVERIFY leaves only the helper: the test is marked as failed but its
        // remaining lines still run.
        QVERIFY(at >= 0);
        QTest::mouseClick(m_view->contextMenu(), Qt::LeftButton, {}, m_view->contextMenu()->entryRect(at).center());
    }
    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        // With the old text selected, the first key replaces it. The text goes in key by key, as
        // from a user, so the field's change of letter case takes part.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init()
    {
        // Answers scripted by the previous test would otherwise still be in force.
        m_byMethod.clear();
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/admin/banks", kGateways);
        // This path lies outside /api, so it is entered in the map in full.
        f->answers.insert("/directory.json", LoopbackResponse{200, R"({"companies":[],"latestVersion":"1.0.0"})"});
        // Looks for method and path first, then for the path alone, then falls back to a 404. A
        // scripted POST to /admin/banks thus leaves the GET of the list untouched, whereas an
        // unscripted POST there would get the list's answer. The handler reads m_byMethod at the
        // time of the request, so tests may add answers after init().
        f->server.setHandler([this](const LoopbackRequest &r) {
            const QByteArray key = r.method + ' ' + r.path();
            if (m_byMethod.contains(key))
                return m_byMethod.value(key);
            return f->answers.value(r.path(), LoopbackResponse{404, envelope(QJsonValue(), false, "Not found")});
        });
    }
    void cleanup()
    {
        // The hosted view works on the run, so it is closed before the run is destroyed.
        m_host.close();
        f.reset();
    }

    void frameTabsRowsAndFooter()
    {
        QVERIFY(open());
        QCOMPARE(m_view->panel()->title(), QStringLiteral("Bank Manager"));
        QCOMPARE(m_view->panel()->subtitle(), QStringLiteral("PAYMENT GATEWAY PROTOCOLS")); // the frame's style
        QVERIFY(m_view->panel()->maximizeButton()->isVisible());
        QCOMPARE(find<KitButton>("addGatewayButton")->text(), QStringLiteral(" ADD GATEWAY"));
        TabStrip *tabs = m_view->panel()->tabStrip();
        // The number in brackets counts the gateways of that type.
        QCOMPARE(tabs->tabButton("ALL")->text(), QStringLiteral("All Gateways [4]"));
        QCOMPARE(tabs->tabButton("BANK")->text(), QStringLiteral("Bank Transfer [2]"));
        QCOMPARE(tabs->tabButton("UPI")->text(), QStringLiteral("UPI [2]"));
        QCOMPARE(tabs->activeTab(), QStringLiteral("ALL"));

        const KitTableModel *table = m_view->model()->table();
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers.append(table->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(headers,
                 (QStringList{"#", "Beneficiary", "Type", "Bank / UPI Name", "A/C Number", "IFSC / UPI ID", "Status",
                              "Actions"}));
        // For a UPI gateway the stored bank name "UPI" is shown as a dash, and the code column
        // shows the UPI ID in place of the filler IFSC code.
        QCOMPARE(cell(3, BankManagerModel::BankNameColumn), QStringLiteral("—"));
        QCOMPARE(cell(3, BankManagerModel::CodeColumn), QStringLiteral("quorvex.pay@hdfcbank"));
        QCOMPARE(cell(4, BankManagerModel::StatusColumn), QStringLiteral("OFF"));
        QVERIFY(m_view->actionButtonRect(1, Action::Delete).isValid());
        // The flag is the gateway's present state, and the title names what a click would do:
        // active gives Disable.
        QCOMPARE(GatewayCellDelegate::hoverTitle(Action::Toggle, true), QStringLiteral("Disable"));
        QCOMPARE(GatewayCellDelegate::hoverTitle(Action::Toggle, false), QStringLiteral("Enable"));

        QCOMPARE(find<QLabel>("bankGatewayCount")->text(), QStringLiteral("4 gateways"));
        QCOMPARE(find<QLabel>("bankAccountCount")->text(), QStringLiteral("2 bank accounts"));
        QCOMPARE(find<QLabel>("bankUpiCount")->text(), QStringLiteral("2 UPI IDs"));
        QCOMPARE(find<QLabel>("bankManagerHint")->text(), QStringLiteral("Right-click for actions"));
        shoot(m_host.window.get(), QStringLiteral("banks"));

        // The UPI tab leaves ids 3 and 4.
        QTest::mouseClick(tabs->tabButton("UPI"), Qt::LeftButton);
        QCOMPARE(m_view->model()->table()->dataRowCount(), 2);
        QCOMPARE(m_view->panel()->activeTab(), QStringLiteral("UPI"));

        // The refresh icon in the footer loads again.
        QTest::mouseClick(find<RefreshButton>("bankManagerRefresh"), Qt::LeftButton);
        // The first GET was the load on opening, the second comes from the refresh button.
        QTRY_COMPARE(sent("GET", "/admin/banks"), 2);
    }

    void anEmptyList()
    {
        // Replaces the list scripted in init(), before open() loads it.
        f->answer("/admin/banks", "[]");
        QVERIFY(open());
        QCOMPARE(m_view->table()->stateText(), QStringLiteral("NO PAYMENT METHODS FOUND"));
        QCOMPARE(m_view->panel()->tabStrip()->tabButton("ALL")->text(), QStringLiteral("All Gateways [0]"));
    }

    void contextMenuOfARow_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("toggle");
        // One active and one inactive gateway, since only the second entry of the menu depends on
        // the state.
        QTest::newRow("active") << qint64(1) << "Disable Gateway";
        QTest::newRow("off") << qint64(4) << "Enable Gateway";
    }
    void contextMenuOfARow()
    {
        QFETCH(qint64, id);
        QFETCH(QString, toggle);
        QVERIFY(open());
        rightClick(id);
        QVERIFY(m_view->contextMenu()->isOpen());
        QCOMPARE(menuLabels(), (QStringList{"Edit Gateway", toggle, "—", "Delete Permanently", "—", "Export to CSV…"}));
        // Separators count as entries: edit is 0, the toggle 1, the separator 2 and the deletion
        // 3.
        QVERIFY(m_view->contextMenu()->shownEntries().at(3).danger); // Delete Permanently
    }

    void aCryptoGatewayIsNotEditedAsABank()
    {
        // The list is replaced by a single gateway of a type that the form's bank and UPI switch
        // does not cover.
        f->answer("/admin/banks", R"([{"id":9,"type":"CRYPTO","accountHolderName":"QUORVEX DIGITAL",
            "bankName":"USDT","accountNumber":"TQ7Xw1","ifscCode":"TRC20","upiId":null,"active":true}])");
        QVERIFY(open());
        clickAction(9, Action::Edit);
        // No form is created at all; an alert that names the type comes up in its place.
        QVERIFY(!m_view->form());
        ConfirmDialog *confirm = m_view->confirmDialog();
        QVERIFY(confirm->isOpen() && confirm->isAlertOnly());
        QCOMPARE(confirm->title(), QStringLiteral("Edit Gateway"));
        QVERIFY(confirm->message().contains(QStringLiteral("CRYPTO")));
    }

    void editingSwitchesBankToUpi()
    {
        answerMethod("PUT", "/admin/banks/1", 200, envelope(QJsonObject{{"id", 1}}));
        QVERIFY(open());
        clickAction(1, Action::Edit);
        GatewayFormWindow *form = m_view->form();
        QVERIFY(form && form->isOpen());
        // The height is measured further down, so the form has to come to rest first.
        QTRY_VERIFY(form->isSettled());
        QCOMPARE(form->title(), QStringLiteral("Edit Payment Gateway"));
        QCOMPARE(form->subtitle(), QStringLiteral("Bank Transfer Protocol"));
        QCOMPARE(form->okButton()->text(), QStringLiteral("Save Gateway"));
        QCOMPARE(form->dialogWidth(), 400);
        QCOMPARE(form->field(GatewayFormModel::Field::IfscCode)->text(), QStringLiteral("HDFC0001234"));
        QVERIFY(!form->field(GatewayFormModel::Field::UpiId)->isVisible());
        QVERIFY(form->findChild<QCheckBox *>("gatewayActiveBox")->isChecked());
        shoot(m_host.window.get(), QStringLiteral("banks-form-bank"));
        // Kept for the comparison after the switch to UPI, which hides the bank fields.
        const int bankHeight = form->height();

        auto *typeSwitch = form->findChild<ChoiceSwitch *>("gatewayTypeSwitch");
        QTest::mouseClick(typeSwitch->button("UPI"), Qt::LeftButton);
        QCOMPARE(form->subtitle(), QStringLiteral("UPI Payment Protocol"));
        QVERIFY(!form->field(GatewayFormModel::Field::IfscCode)->isVisible());
        QLineEdit *upi = form->field(GatewayFormModel::Field::UpiId);
        QVERIFY(upi->isVisible());
        // Typed in mixed case on purpose: the field itself turns a UPI ID into lower case.
        type(upi, QStringLiteral("Desk.Pay@YBL"));
        QCOMPARE(upi->text(), QStringLiteral("desk.pay@ybl"));
        QTRY_VERIFY(form->height() < bankHeight); // two rows fewer
        shoot(m_host.window.get(), QStringLiteral("banks-form-upi"));

        QTest::mouseClick(form->okButton(), Qt::LeftButton);
        // The form goes away only after the answer to the PUT, so its end has to be waited for.
        QTRY_VERIFY(!m_view->form());
        const QJsonObject body = lastBody("PUT", "/admin/banks/1");
        // The stored HDFC details must not survive the switch: a UPI gateway is sent with fixed
        // fillers in the bank fields, and only the UPI ID comes from the form.
        QCOMPARE(body.value("type").toString(), QStringLiteral("UPI"));
        QCOMPARE(body.value("bankName").toString(), QStringLiteral("UPI"));
        QCOMPARE(body.value("accountNumber").toString(), QStringLiteral("0"));
        QCOMPARE(body.value("ifscCode").toString(), QStringLiteral("UPI0000000"));
        QCOMPARE(body.value("upiId").toString(), QStringLiteral("desk.pay@ybl"));
        // An accepted save loads the list again: one GET for opening, one after the PUT.
        QTRY_COMPARE(sent("GET", "/admin/banks"), 2);
    }

    void aRefusedNewGatewayAlertsAndKeepsTheForm()
    {
        // Scripted for POST only, so the list on the same path still loads.
        answerMethod("POST", "/admin/banks", 400,
                     envelope(QJsonValue(), false, "Field 'ifscCode' must be an IFSC code like HDFC0001234"));
        QVERIFY(open());
        QTest::mouseClick(find<KitButton>("addGatewayButton"), Qt::LeftButton);
        GatewayFormWindow *form = m_view->form();
        QVERIFY(form && form->isOpen());
        QTRY_VERIFY(form->isSettled());
        QCOMPARE(form->title(), QStringLiteral("New Payment Gateway"));
        QCOMPARE(form->okButton()->text(), QStringLiteral("Add Gateway"));
        QLineEdit *name = form->field(GatewayFormModel::Field::Beneficiary);
        QCOMPARE(name->placeholderText(), QStringLiteral("FULL NAME"));
        QVERIFY(name->text().isEmpty());
        // The beneficiary is typed in lower case and turned into capitals by the field, the
        // opposite of the UPI ID.
        type(name, QStringLiteral("new desk"));
        QCOMPARE(name->text(), QStringLiteral("NEW DESK"));

        // A blank required field is refused at the field; nothing is sent.
        QTest::mouseClick(form->okButton(), Qt::LeftButton);
        // Bank name, account number and IFSC code are still blank at this point.
        QVERIFY(form->findChild<QLabel *>("gatewayMissing")->isVisible());
        QCOMPARE(sent("POST", "/admin/banks"), 0);

        type(form->field(GatewayFormModel::Field::BankName), QStringLiteral("axis bank"));
        type(form->field(GatewayFormModel::Field::AccountNumber), QStringLiteral("917020045678"));
        // Too short for an IFSC code, yet the form lets it through: it refuses blank fields here,
        // and the code's shape is left to the server.
        type(form->field(GatewayFormModel::Field::IfscCode), QStringLiteral("utib1"));
        QTest::mouseClick(form->okButton(), Qt::LeftButton);
        ConfirmDialog *alert = m_view->confirmDialog();
        QTRY_VERIFY(alert->isOpen());
        QCOMPARE(alert->title(), QStringLiteral("Operation Failed"));
        // The server's own message is shown word for word.
        QCOMPARE(alert->message(), QStringLiteral("Field 'ifscCode' must be an IFSC code like HDFC0001234"));
        QVERIFY(alert->isAlertOnly());
        QCOMPARE(alert->severity(), ConfirmDialog::Severity::Danger);
        QVERIFY(m_view->form() && m_view->form()->isOpen());
        // The refused text stays in the field, in capitals, so the user can correct it instead of
        // typing the form again.
        QCOMPARE(form->field(GatewayFormModel::Field::IfscCode)->text(), QStringLiteral("UTIB1"));
        shoot(m_host.window.get(), QStringLiteral("banks-form-refused"));
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!alert->isOpen());
        QVERIFY(m_view->form()->isOpen());
        // A refused save does not reload the list; the one GET is from opening.
        QCOMPARE(sent("GET", "/admin/banks"), 1);
    }

    void toggleAskedThenSent_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("severity");
        // Id 3 is active and id 4 is not, so the same button asks opposite questions. Switching
        // off warns, switching on only informs. The severity travels through the data table as an
        // int and is compared as one.
        QTest::newRow("disable") << qint64(3) << "Disable Gateway"
                                 << "Are you sure you want to deactivate this payment gateway?"
                                 << int(ConfirmDialog::Severity::Warning);
        QTest::newRow("enable") << qint64(4) << "Enable Gateway"
                                << "Are you sure you want to activate this payment gateway?"
                                << int(ConfirmDialog::Severity::Info);
    }
    void toggleAskedThenSent()
    {
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, severity);
        const QByteArray path = "/admin/banks/" + QByteArray::number(id) + "/toggle";
        // The 300 ms delay holds the answer back so that the busy state can be seen and clicked
        // on.
        answerMethod("PATCH", path, 200, envelope(QJsonObject{}), 300);
        QVERIFY(open());
        clickAction(id, Action::Toggle);
        ConfirmDialog *confirm = m_view->confirmDialog();
        QVERIFY(confirm->isOpen());
        QCOMPARE(confirm->title(), title);
        QCOMPARE(confirm->message(), message);
        QCOMPARE(int(confirm->severity()), severity);
        QVERIFY(!confirm->isAlertOnly());
        shoot(m_host.window.get(), QStringLiteral("banks-confirm-") + QTest::currentDataTag());
        // Asking alone sends nothing; the PATCH goes out only after the confirmation.
        QCOMPARE(sent("PATCH", path), 0);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // The row is busy as soon as the click returns, before any answer, which closes the gap
        // for a second click.
        QVERIFY(m_view->model()->isBusy(id));
        // While busy the row's buttons are a spinner: a click there asks nothing.
        clickAction(id, Action::Toggle);
        QVERIFY(!confirm->isOpen());
        // Still one PATCH, in spite of the second click while busy.
        QTRY_COMPARE(sent("PATCH", path), 1);
        QTRY_VERIFY(!m_view->model()->isBusy(id));
        QTRY_COMPARE(sent("GET", "/admin/banks"), 2);
    }

    void refusalsAlert_data()
    {
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // Both cases get the same refusal from the server. The toggle answers with a fixed text,
        // while the deletion passes on the server's reason.
        QTest::newRow("toggle") << true << "Status Toggle Failed"
                                << "Failed to update gateway status. Please try again.";
        QTest::newRow("delete") << false << "Deletion Failed"
                                << "Gateway has pending deposits";
    }
    void refusalsAlert()
    {
        QFETCH(bool, toggle);
        QFETCH(QString, title);
        QFETCH(QString, message);
        answerMethod(toggle ? "PATCH" : "DELETE", toggle ? "/admin/banks/6/toggle" : "/admin/banks/6", 409,
                     envelope(QJsonValue(), false, "Gateway has pending deposits"));
        QVERIFY(open());
        // One warning with "error:" is expected for the refusal, and the test fails if it does not
        // come. It has to be registered before the request is made.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("error:")));
        rightClick(6);
        chooseMenu(toggle ? QStringLiteral("Disable Gateway") : QStringLiteral("Delete Permanently"));
        ConfirmDialog *confirm = m_view->confirmDialog();
        QVERIFY(confirm->isOpen());
        // Only the deletion's question is checked here; the toggle's wording is covered by
        // toggleAskedThenSent().
        if (!toggle) {
            QCOMPARE(confirm->title(), QStringLiteral("Delete Gateway"));
            QCOMPARE(confirm->message(),
                     QStringLiteral("Are you sure you want to permanently delete this payment "
                                    "method? This action cannot be reversed."));
            QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Danger);
        }
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // The same dialog object first asks and then reports. isOpen() alone could still be true
        // for the question, so the wait also requires the form with a single button.
        QTRY_VERIFY(confirm->isOpen() && confirm->isAlertOnly());
        QCOMPARE(confirm->title(), title);
        QCOMPARE(confirm->message(), message);
        QVERIFY(!m_view->model()->isBusy(6));
        // After a refusal nothing changes: the row is free again, the four gateways stay and the
        // list is not reloaded.
        QCOMPARE(m_view->model()->gateways().size(), 4);
        QCOMPARE(sent("GET", "/admin/banks"), 1);
    }

    void closingTheTabClosesItsDialogs()
    {
        QVERIFY(open());
        // No id means a form for a new gateway. The deletion's question is then opened as well, so
        // two dialogs are up when the tab closes.
        m_view->openForm(std::nullopt);
        QPointer<GatewayFormWindow> form = m_view->form();
        m_view->askDelete(1);
        QPointer<ConfirmDialog> confirm = m_view->confirmDialog();
        QVERIFY(form && confirm && confirm->isOpen());
        m_host.panel->setView(nullptr); // the tab closes
        // Both pointers turn null by themselves when their dialogs are destroyed; the wait leaves
        // room for a deferred deletion.
        QTRY_VERIFY(!form && !confirm);
        // Closing the tab must not count as a yes to the open question.
        QCOMPARE(sent("DELETE", "/admin/banks/1"), 0);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestBanksView)
#include "tst_banks.moc"
