// The dealer editor: update bodies with only what changed, the create body, validation of the tab on display,
// the role list and the delete path with its confirmation and failure text.

#include "clients/editors/dealereditorwindow.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/kitbutton.h"

#include "tst_clienteditor_fixture.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace {

// The roles come in two shapes, a plain name and an object with a name, and the editor has to
// reduce them to DEALER and RISK_VIEWER. The record's id 5 is the number in /users/5; the role
// object's own id plays no part in the expected bodies.
QJsonObject dealerRecord()
{
    return QJsonObject{
        {QStringLiteral("id"), 5},
        {QStringLiteral("username"), QStringLiteral("subdealer1")},
        {QStringLiteral("email"), QStringLiteral("sd1@example.com")},
        {QStringLiteral("roles"),
         QJsonArray{QStringLiteral("DEALER"),
                    QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("name"), QStringLiteral("RISK_VIEWER")}}}},
        {QStringLiteral("multiSession"), false},
        {QStringLiteral("parentId"), 3}};
}

// The default argument is built afresh for each call that leaves it out, so tests can't affect one
// another through the record.
NodeRef dealerNode(const QJsonObject &record = dealerRecord())
{
    return NodeRef{QStringLiteral("dealer-hier-5"), QStringLiteral("SUBDEALER1"), record};
}

// Numbers the roles from 1 in the order given, so SUPER_ADMIN, first in rolesListAndTicks(), gets
// id 1. Permissions stay empty because the tests tell roles apart by name.
QJsonArray roleList(const QStringList &names)
{
    QJsonArray list;
    int id = 1;
    for (const QString &n : names)
        list.append(QJsonObject{
            {QStringLiteral("id"), id++}, {QStringLiteral("name"), n}, {QStringLiteral("permissions"), QJsonArray()}});
    return list;
}

} // namespace

// The body and validation tests work on DealerEditorModel directly and set no routes, while the
// window tests click real buttons and wait for the loopback server's answers. Windows that stay
// open are deleted by their test; after a successful save the window goes away by itself.
class TstDealerEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Applied once, ahead of the windows the tests build.
    void initTestCase() { Theme::apply(*qApp); }

    void updateBody_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("multiSession");
        QTest::addColumn<QJsonObject>("expected");
        const QString email = QStringLiteral("sd1@example.com");
        QTest::newRow("nothing changed") << QStringList{QStringLiteral("DEALER"), QStringLiteral("RISK_VIEWER")}
                                         << email << QString() << false << QJsonObject{};
        // The order of roles carries no meaning, so RISK_VIEWER before DEALER is still no change.
        QTest::newRow("only the order of roles") << QStringList{QStringLiteral("RISK_VIEWER"), QStringLiteral("DEALER")}
                                                 << email << QString() << false << QJsonObject{};
        // The body carries the complete list and not just MANAGER. Arrays compare in order, so the
        // added role has to come last.
        QTest::newRow("an extra role sends the full list")
            << QStringList{QStringLiteral("DEALER"), QStringLiteral("RISK_VIEWER"), QStringLiteral("MANAGER")} << email
            << QString() << false
            << QJsonObject{
                   {QStringLiteral("roles"),
                    QJsonArray{QStringLiteral("DEALER"), QStringLiteral("RISK_VIEWER"), QStringLiteral("MANAGER")}}};
        QTest::newRow("only the password") << QStringList{QStringLiteral("DEALER"), QStringLiteral("RISK_VIEWER")}
                                           << email << QStringLiteral("New@12345") << false
                                           << QJsonObject{{QStringLiteral("password"), QStringLiteral("New@12345")}};
        // Two spaces count as no password, so nothing is sent.
        QTest::newRow("blank password") << QStringList{QStringLiteral("DEALER"), QStringLiteral("RISK_VIEWER")} << email
                                        << QStringLiteral("  ") << false << QJsonObject{};
        // The address differs from the record even after trimming and goes out without its spaces,
        // while the matching roles stay out.
        QTest::newRow("email trimmed, multi-session")
            << QStringList{QStringLiteral("DEALER"), QStringLiteral("RISK_VIEWER")}
            << QStringLiteral(" new@example.com ") << QString() << true
            << QJsonObject{{QStringLiteral("email"), QStringLiteral("new@example.com")},
                           {QStringLiteral("multiSession"), true}};
    }

    void updateBody()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, multiSession);
        QFETCH(QJsonObject, expected);
        EditorHarness h;
        DealerEditorModel model(*h.rest, dealerNode(), {});
        // Shows first that loading turned the mixed role list into plain names; otherwise the rows
        // that expect no roles member would rest on an untested start.
        QCOMPARE(model.form().roles, (QStringList{QStringLiteral("DEALER"), QStringLiteral("RISK_VIEWER")}));
        model.form().roles = roles;
        model.form().email = email;
        model.form().password = password;
        model.form().multiSession = multiSession;
        QCOMPARE(model.updateBody(), expected);
    }

    void createBody()
    {
        EditorHarness h;
        // The 3 at the end of dealer-flat-3 becomes the parentId of the body.
        DealerEditorModel model(*h.rest, std::nullopt, QStringLiteral("dealer-flat-3"));
        DealerEditorModel::Form &f = model.form();
        f.username = QStringLiteral("desk9");
        f.email = QStringLiteral(" desk9@example.com ");
        f.password = QStringLiteral("Desk@999");
        // Ticks the role through the model instead of writing the list. The expected body has
        // DEALER and nothing else, so a new form must start without other roles.
        model.setRoleTicked(QStringLiteral("DEALER"), true);
        f.multiSession = true;
        // Email is trimmed just as in an update, and roles go out as names. The parentheses keep
        // the macro from splitting its arguments at the commas in the braces.
        QCOMPARE(model.createBody(),
                 (QJsonObject{{QStringLiteral("username"), QStringLiteral("desk9")},
                              {QStringLiteral("email"), QStringLiteral("desk9@example.com")},
                              {QStringLiteral("password"), QStringLiteral("Desk@999")},
                              {QStringLiteral("roles"), QJsonArray{QStringLiteral("DEALER")}},
                              {QStringLiteral("multiSession"), true},
                              {QStringLiteral("parentId"), 3}}));
    }

    void validation_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        // A dealer must have an address: blank fails here, while the client editor accepts it.
        QTest::newRow("email required") << false << QStringLiteral("common") << QStringLiteral(" ") << false;
        // Has the at sign but no domain after it.
        QTest::newRow("email form") << false << QStringLiteral("common") << QStringLiteral("desk9@") << false;
        QTest::newRow("edit: general fine") << false << QStringLiteral("common") << QStringLiteral("a@b.in") << true;
        // validation() never sets a password, so the security tab of a new dealer fails even with
        // a good email.
        QTest::newRow("new: password required")
            << true << QStringLiteral("security") << QStringLiteral("a@b.in") << false;
        // Neither the empty email nor the missing password matters, as only the tab asked for is
        // checked.
        QTest::newRow("new: email left to its tab") << true << QStringLiteral("permissions") << QString() << true;
    }

    void validation()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, tab);
        QFETCH(QString, email);
        QFETCH(bool, valid);
        EditorHarness h;
        // The model must not outlive the harness, whose RestClient it is given; declared second,
        // it is destroyed first.
        DealerEditorModel model(*h.rest, isNew ? std::nullopt : std::optional<NodeRef>(dealerNode()), {});
        // Set for new and existing dealers alike, so that an empty username can't be what fails a
        // tab.
        model.form().username = QStringLiteral("desk9");
        model.form().email = email;
        QCOMPARE(model.validate(tab).isEmpty(), valid);
    }

    void rolesListAndTicks()
    {
        EditorHarness h;
        // The record holds two of these four roles, and one of the other two has the ROLE_ prefix
        // that its label drops.
        h.route({{"GET /roles",
                  {200,
                   EditorHarness::ok(roleList({QStringLiteral("SUPER_ADMIN"), QStringLiteral("DEALER"),
                                               QStringLiteral("ROLE_AUDITOR"), QStringLiteral("RISK_VIEWER")}))}}});
        auto *w = new DealerEditorWindow(h.window.get(), *h.rest, dealerNode(), {}, {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), QStringLiteral("Dealer Profile: subdealer1"));
        QCOMPARE(w->subtitle(), QStringLiteral("Internal Node"));
        QCOMPARE(w->submitButton()->text(), QStringLiteral("Apply"));
        // isVisibleTo() asks whether the button would show whenever w does, so the answer doesn't
        // depend on the widgets around the window.
        QVERIFY(w->deleteButton()->isVisibleTo(w));
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("tab_permissions")), Qt::LeftButton);
        // The role boxes depend on the answer to GET /roles, so one is awaited before the rest are
        // used. findChild() gives null for a missing box, and the calls below would go through
        // that pointer.
        QTRY_VERIFY(w->findChild<QCheckBox *>(QStringLiteral("role_ROLE_AUDITOR")));
        // The object name keeps the full role name, and the label shows only what follows ROLE_.
        QCOMPARE(w->findChild<QCheckBox *>(QStringLiteral("role_ROLE_AUDITOR"))->text(), QStringLiteral("AUDITOR"));
        QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("role_DEALER"))->isChecked());
        QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("role_RISK_VIEWER"))->isChecked());
        QVERIFY(!w->findChild<QCheckBox *>(QStringLiteral("role_SUPER_ADMIN"))->isChecked());
        w->findChild<QCheckBox *>(QStringLiteral("role_ROLE_AUDITOR"))->click();
        // DEALER and RISK_VIEWER from the record plus the box just ticked make three, which shows
        // that a click reaches the model's form without a save.
        QCOMPARE(w->model()->updateBody().value(QStringLiteral("roles")).toArray().size(), 3);
        delete w;
    }

    void newUserTexts()
    {
        EditorHarness h;
        h.route({{"GET /roles", {200, EditorHarness::ok(QJsonArray())}}});
        // Neither a node nor a parent is given, so this is a new dealer at the root, as the
        // subtitle says.
        auto *w = new DealerEditorWindow(h.window.get(), *h.rest, std::nullopt, {}, {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), QStringLiteral("New Dealer Onboarding"));
        QCOMPARE(w->subtitle(), QStringLiteral("Root Entity Initialization"));
        QCOMPARE(w->submitButton()->text(), QStringLiteral("OK"));
        // A dealer that hasn't been created yet can't be deleted, so the button is hidden.
        QVERIFY(!w->deleteButton()->isVisibleTo(w));
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("passwordField"))->placeholderText(),
                 QStringLiteral("Min 6 chars"));
        // The font only draws capitals; the text held by the field stays as typed.
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("usernameField"))->font().capitalization(),
                 QFont::AllUppercase);
        delete w;
    }

    void deleteAsksThenReportsFailure_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server message") << EditorHarness::failed(QStringLiteral("Dealer has clients"))
                                        << QStringLiteral("Dealer has clients");
        // This answer has no message member, so the window's own text is expected.
        QTest::newRow("no message") << EditorHarness::failed({})
                                    << QStringLiteral("Deletion failed. Check for child nodes.");
    }

    void deleteAsksThenReportsFailure()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        EditorHarness h;
        h.route({{"GET /roles", {200, EditorHarness::ok(QJsonArray())}}, {"DELETE /users/5", {409, answer}}});
        auto *w = new DealerEditorWindow(h.window.get(), *h.rest, dealerNode(), {}, {}, 0);
        w->setOpen(true);
        // The first click only opens the question. The dialog is fetched after it and checked for
        // null before it is used.
        w->deleteButton()->click();
        ConfirmDialog *confirm = w->deleteConfirmation();
        QVERIFY(confirm && confirm->isOpen());
        QCOMPARE(confirm->title(), QStringLiteral("Delete Dealer"));
        QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Danger);
        QCOMPARE(confirm->message(),
                 QStringLiteral("Are you sure you want to permanently delete dealer \"subdealer1\"? This action "
                                "cannot be undone."));
        // No request may go out until the dialog is confirmed.
        QCOMPARE(h.count("DELETE", "/users/5"), 0);
        // Confirming sends the DELETE, which the route refuses with 409.
        confirm->confirmButton()->click();
        QTRY_COMPARE(w->findChild<QLabel *>(QStringLiteral("errorLabel"))->text(), shown);
        // The dealer still exists after the refusal, so its editor stays open.
        QVERIFY(w->isOpen());
        delete w;
    }

    void saveSuccessTellsOpener()
    {
        EditorHarness h;
        h.route({{"GET /roles", {200, EditorHarness::ok(QJsonArray())}},
                 {"PUT /users/5", {200, EditorHarness::ok(dealerRecord())}}});
        int saved = 0;
        auto *w = new DealerEditorWindow(
            h.window.get(), *h.rest, dealerNode(), {}, [&] { ++saved; }, 0);
        // There is no delete at the end of this test; the pointer turning null proves that the
        // window was destroyed after the save.
        QPointer<DealerEditorWindow> guard(w);
        w->setOpen(true);
        // Flips multiSession from the record's false to true, the one difference the PUT may
        // carry.
        w->findChild<QCheckBox *>(QStringLiteral("multiSessionCheck"))->click();
        w->submitButton()->click();
        // Once the opener has been told, the PUT is already on record, so its body can be read
        // without more waiting.
        QTRY_COMPARE(saved, 1);
        QCOMPARE(h.lastBody("PUT", "/users/5"), (QJsonObject{{QStringLiteral("multiSession"), true}}));
        QTRY_VERIFY(guard.isNull());
    }

    void saveFailureFallback()
    {
        EditorHarness h;
        // The 500 comes with an empty object, which has no message to show and leaves the window
        // to its fallback text.
        h.route({{"GET /roles", {200, EditorHarness::ok(QJsonArray())}}, {"PUT /users/5", {500, QJsonObject{}}}});
        auto *w = new DealerEditorWindow(h.window.get(), *h.rest, dealerNode(), {}, {}, 0);
        w->setOpen(true);
        w->submitButton()->click();
        QTRY_COMPARE(w->findChild<QLabel *>(QStringLiteral("errorLabel"))->text(),
                     QStringLiteral("Firm-wide infrastructure fault detected"));
        // The button has its edit text after the failure, not the OK of a new dealer.
        QCOMPARE(w->submitButton()->text(), QStringLiteral("Apply"));
        delete w;
    }
};

// The moc include has to follow the class, because the code generated for Q_OBJECT needs the full
// definition.
QTEST_MAIN(TstDealerEditor)
#include "tst_dealereditor.moc"
