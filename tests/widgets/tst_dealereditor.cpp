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

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject dealerRecord()
{
    return QJsonObject{{u"id"_s, 5},
                       {u"username"_s, u"subdealer1"_s},
                       {u"email"_s, u"sd1@example.com"_s},
                       {u"roles"_s, QJsonArray{u"DEALER"_s, QJsonObject{{u"id"_s, 5}, {u"name"_s, u"RISK_VIEWER"_s}}}},
                       {u"multiSession"_s, false},
                       {u"parentId"_s, 3}};
}

NodeRef dealerNode(const QJsonObject &record = dealerRecord())
{
    return NodeRef{u"dealer-hier-5"_s, u"SUBDEALER1"_s, record};
}

QJsonArray roleList(const QStringList &names)
{
    QJsonArray list;
    int id = 1;
    for (const QString &n : names)
        list.append(QJsonObject{{u"id"_s, id++}, {u"name"_s, n}, {u"permissions"_s, QJsonArray()}});
    return list;
}

} // namespace

class TstDealerEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void updateBody_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("multiSession");
        QTest::addColumn<QJsonObject>("expected");
        const QString email = u"sd1@example.com"_s;
        QTest::newRow("nothing changed") << QStringList{u"DEALER"_s, u"RISK_VIEWER"_s} << email << QString() << false
                                         << QJsonObject{};
        QTest::newRow("only the order of roles")
            << QStringList{u"RISK_VIEWER"_s, u"DEALER"_s} << email << QString() << false << QJsonObject{};
        QTest::newRow("an extra role sends the full list")
            << QStringList{u"DEALER"_s, u"RISK_VIEWER"_s, u"MANAGER"_s} << email << QString() << false
            << QJsonObject{{u"roles"_s, QJsonArray{u"DEALER"_s, u"RISK_VIEWER"_s, u"MANAGER"_s}}};
        QTest::newRow("only the password") << QStringList{u"DEALER"_s, u"RISK_VIEWER"_s} << email << u"New@12345"_s
                                           << false << QJsonObject{{u"password"_s, u"New@12345"_s}};
        QTest::newRow("blank password") << QStringList{u"DEALER"_s, u"RISK_VIEWER"_s} << email << u"  "_s << false
                                        << QJsonObject{};
        QTest::newRow("email trimmed, multi-session")
            << QStringList{u"DEALER"_s, u"RISK_VIEWER"_s} << u" new@example.com "_s << QString() << true
            << QJsonObject{{u"email"_s, u"new@example.com"_s}, {u"multiSession"_s, true}};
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
        QCOMPARE(model.form().roles, (QStringList{u"DEALER"_s, u"RISK_VIEWER"_s}));
        model.form().roles = roles;
        model.form().email = email;
        model.form().password = password;
        model.form().multiSession = multiSession;
        QCOMPARE(model.updateBody(), expected);
    }

    void createBody()
    {
        EditorHarness h;
        DealerEditorModel model(*h.rest, std::nullopt, u"dealer-flat-3"_s);
        DealerEditorModel::Form &f = model.form();
        f.username = u"desk9"_s;
        f.email = u" desk9@example.com "_s;
        f.password = u"Desk@999"_s;
        model.setRoleTicked(u"DEALER"_s, true);
        f.multiSession = true;
        QCOMPARE(model.createBody(),
                 (QJsonObject{{u"username"_s, u"desk9"_s},
                              {u"email"_s, u"desk9@example.com"_s},
                              {u"password"_s, u"Desk@999"_s},
                              {u"roles"_s, QJsonArray{u"DEALER"_s}},
                              {u"multiSession"_s, true},
                              {u"parentId"_s, 3}}));
    }

    void validation_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("email required") << false << u"common"_s << u" "_s << false;
        QTest::newRow("email form") << false << u"common"_s << u"desk9@"_s << false;
        QTest::newRow("edit: general fine") << false << u"common"_s << u"a@b.in"_s << true;
        QTest::newRow("new: password required") << true << u"security"_s << u"a@b.in"_s << false;
        QTest::newRow("new: email left to its tab") << true << u"permissions"_s << QString() << true;
    }

    void validation()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, tab);
        QFETCH(QString, email);
        QFETCH(bool, valid);
        EditorHarness h;
        DealerEditorModel model(*h.rest, isNew ? std::nullopt : std::optional<NodeRef>(dealerNode()), {});
        model.form().username = u"desk9"_s;
        model.form().email = email;
        QCOMPARE(model.validate(tab).isEmpty(), valid);
    }

    void rolesListAndTicks()
    {
        EditorHarness h;
        h.route(
            {{"GET /roles",
              {200,
               EditorHarness::ok(roleList({u"SUPER_ADMIN"_s, u"DEALER"_s, u"ROLE_AUDITOR"_s, u"RISK_VIEWER"_s}))}}});
        auto *w = new DealerEditorWindow(h.window.get(), *h.rest, dealerNode(), {}, {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), u"Dealer Profile: subdealer1"_s);
        QCOMPARE(w->subtitle(), u"Internal Node"_s);
        QCOMPARE(w->submitButton()->text(), u"Apply"_s);
        QVERIFY(w->deleteButton()->isVisibleTo(w));
        QTest::mouseClick(w->findChild<QToolButton *>(u"tab_permissions"_s), Qt::LeftButton);
        QTRY_VERIFY(w->findChild<QCheckBox *>(u"role_ROLE_AUDITOR"_s));
        QCOMPARE(w->findChild<QCheckBox *>(u"role_ROLE_AUDITOR"_s)->text(), u"AUDITOR"_s);
        QVERIFY(w->findChild<QCheckBox *>(u"role_DEALER"_s)->isChecked());
        QVERIFY(w->findChild<QCheckBox *>(u"role_RISK_VIEWER"_s)->isChecked());
        QVERIFY(!w->findChild<QCheckBox *>(u"role_SUPER_ADMIN"_s)->isChecked());
        w->findChild<QCheckBox *>(u"role_ROLE_AUDITOR"_s)->click();
        QCOMPARE(w->model()->updateBody().value(u"roles"_s).toArray().size(), 3);
        delete w;
    }

    void newUserTexts()
    {
        EditorHarness h;
        h.route({{"GET /roles", {200, EditorHarness::ok(QJsonArray())}}});
        auto *w = new DealerEditorWindow(h.window.get(), *h.rest, std::nullopt, {}, {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), u"New Dealer Onboarding"_s);
        QCOMPARE(w->subtitle(), u"Root Entity Initialization"_s);
        QCOMPARE(w->submitButton()->text(), u"OK"_s);
        QVERIFY(!w->deleteButton()->isVisibleTo(w));
        QCOMPARE(w->findChild<QLineEdit *>(u"passwordField"_s)->placeholderText(), u"Min 6 chars"_s);
        QCOMPARE(w->findChild<QLineEdit *>(u"usernameField"_s)->font().capitalization(), QFont::AllUppercase);
        delete w;
    }

    void deleteAsksThenReportsFailure_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server message") << EditorHarness::failed(u"Dealer has clients"_s) << u"Dealer has clients"_s;
        QTest::newRow("no message") << EditorHarness::failed({}) << u"Deletion failed. Check for child nodes."_s;
    }

    void deleteAsksThenReportsFailure()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        EditorHarness h;
        h.route({{"GET /roles", {200, EditorHarness::ok(QJsonArray())}}, {"DELETE /users/5", {409, answer}}});
        auto *w = new DealerEditorWindow(h.window.get(), *h.rest, dealerNode(), {}, {}, 0);
        w->setOpen(true);
        w->deleteButton()->click();
        ConfirmDialog *confirm = w->deleteConfirmation();
        QVERIFY(confirm && confirm->isOpen());
        QCOMPARE(confirm->title(), u"Delete Dealer"_s);
        QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Danger);
        QCOMPARE(confirm->message(),
                 u"Are you sure you want to permanently delete dealer \"subdealer1\"? This action "
                 "cannot be undone."_s);
        QCOMPARE(h.count("DELETE", "/users/5"), 0);
        confirm->confirmButton()->click();
        QTRY_COMPARE(w->findChild<QLabel *>(u"errorLabel"_s)->text(), shown);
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
        QPointer<DealerEditorWindow> guard(w);
        w->setOpen(true);
        w->findChild<QCheckBox *>(u"multiSessionCheck"_s)->click();
        w->submitButton()->click();
        QTRY_COMPARE(saved, 1);
        QCOMPARE(h.lastBody("PUT", "/users/5"), (QJsonObject{{u"multiSession"_s, true}}));
        QTRY_VERIFY(guard.isNull());
    }

    void saveFailureFallback()
    {
        EditorHarness h;
        h.route({{"GET /roles", {200, EditorHarness::ok(QJsonArray())}}, {"PUT /users/5", {500, QJsonObject{}}}});
        auto *w = new DealerEditorWindow(h.window.get(), *h.rest, dealerNode(), {}, {}, 0);
        w->setOpen(true);
        w->submitButton()->click();
        QTRY_COMPARE(w->findChild<QLabel *>(u"errorLabel"_s)->text(), u"Firm-wide infrastructure fault detected"_s);
        QCOMPARE(w->submitButton()->text(), u"Apply"_s);
        delete w;
    }
};

QTEST_MAIN(TstDealerEditor)
#include "tst_dealereditor.moc"
