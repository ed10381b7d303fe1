// Roles: permission grouping, the role editor's name rule, group selection, codes the editing user lacks, the
// save with its timed close, and the role list of the Dealer Configuration view with its delete rules.

#include "admin/roles/dealerconfigurationview.h"
#include "admin/roles/roleeditorwindow.h"
#include "admin/roles/roleslistwidget.h"
#include "app/roles/permissiongroups.h"
#include "app/roles/rolesmodel.h"
#include "app/table/kittablemodel.h"
#include "net/auth/authstore.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/searchfield.h"

#include "accessfixture.h"
#include "tst_clienteditor_fixture.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// A code's place in this list sets its id in the test data: CLIENT_READ is at index 2 and gets id
// 3. It must stay above kRoles, which is built from it at start-up in the order of definition.
// Reordering it changes the ids, the codes that ADMIN receives and the expected order of ticks.
const QStringList kCatalogue{
    QStringLiteral("USER_READ"),      QStringLiteral("USER_CREATE"),   QStringLiteral("CLIENT_READ"),
    QStringLiteral("CLIENT_CREATE"),  QStringLiteral("CLIENT_DELETE"), QStringLiteral("TRADING_READ"),
    QStringLiteral("FINANCE_MANAGE"), QStringLiteral("RISK_READ"),     QStringLiteral("SETTLEMENT_READ")};

// Builds a role as the server sends it, with each permission as an object of id and name. The
// codes should come from kCatalogue: for an unknown one indexOf gives -1, which would turn into id
// 0.
QJsonObject roleJson(int id, const QString &name, const QStringList &codes, const QString &description = {})
{
    QJsonArray perms;
    for (const QString &c : codes)
        perms.append(QJsonObject{{QStringLiteral("id"), int(kCatalogue.indexOf(c)) + 1}, {QStringLiteral("name"), c}});
    // An empty description is sent as JSON null, not as an empty string.
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("description"), description.isEmpty() ? QJsonValue() : QJsonValue(description)},
                       {QStringLiteral("permissions"), perms}};
}

// Numbers the codes the same way as roleJson(), so a permission has one id in the catalogue and in
// the roles.
QJsonArray catalogueJson()
{
    QJsonArray list;
    for (qsizetype i = 0; i < kCatalogue.size(); ++i)
        list.append(QJsonObject{{QStringLiteral("id"), int(i + 1)}, {QStringLiteral("name"), kCatalogue.at(i)}});
    return list;
}

// Tests refer to these by position as well as by id: index 0 is the fixed SUPER_ADMIN and index 2
// is DESK, the role that gets edited and deleted. ADMIN takes the first six codes, USER_READ to
// TRADING_READ, which is enough to overflow the permissions cell in the role list.
const QJsonArray kRoles{roleJson(1, QStringLiteral("SUPER_ADMIN"), kCatalogue, QStringLiteral("Full control")),
                        roleJson(2, QStringLiteral("ADMIN"), kCatalogue.mid(0, 6), QStringLiteral("Back office")),
                        roleJson(7, QStringLiteral("DESK"),
                                 {QStringLiteral("CLIENT_READ"), QStringLiteral("RISK_READ")},
                                 QStringLiteral("Trading desk"))};

} // namespace

// The class has no fields. Tests that need a server or a window create their own EditorHarness, so
// they can run alone and in any order.
class TstRoles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void groupOfCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("label");
        // The group's prefix is dropped from the label here, while the rows below keep the whole
        // code with blanks for underscores.
        QTest::newRow("user") << QStringLiteral("USER_DELETE") << QStringLiteral("User Management")
                              << QStringLiteral("DELETE");
        // Trading is reached by the TRADE prefix too, and the label then keeps that word.
        QTest::newRow("second prefix") << QStringLiteral("TRADE_EXECUTE") << QStringLiteral("Trading")
                                       << QStringLiteral("TRADE EXECUTE");
        QTest::newRow("bank is finance") << QStringLiteral("BANK_MANAGE") << QStringLiteral("Finance")
                                         << QStringLiteral("BANK MANAGE");
        QTest::newRow("app update") << QStringLiteral("APP_UPDATE_READ") << QStringLiteral("Settings & Audit")
                                    << QStringLiteral("APP UPDATE READ");
        QTest::newRow("global symbols") << QStringLiteral("GLOBAL_SYMBOL_EDIT") << QStringLiteral("Symbols")
                                        << QStringLiteral("GLOBAL SYMBOL EDIT");
        // TRADE stands inside this code but not at its start, so unlike TRADE_EXECUTE above it
        // does not join Trading. Codes that match no group land in Other Permissions.
        QTest::newRow("no prefix") << QStringLiteral("MANUAL_TRADE_EXECUTE") << QStringLiteral("Other Permissions")
                                   << QStringLiteral("MANUAL TRADE EXECUTE");
        QTest::newRow("prefix must begin the code")
            << QStringLiteral("SETTLEMENT_READ") << QStringLiteral("Other Permissions")
            << QStringLiteral("SETTLEMENT READ");
    }

    void groupOfCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, group);
        QFETCH(QString, label);
        QCOMPARE(PermissionGroups::of(code).name, group);
        QCOMPARE(PermissionGroups::shortLabel(code), label);
    }

    void nameNormalisation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << QStringLiteral("senior dealer") << QStringLiteral("SENIOR_DEALER");
        // Blanks are replaced one for one and not merged, so two of them leave two underscores.
        QTest::newRow("several blanks") << QStringLiteral("a  b") << QStringLiteral("A__B");
        QTest::newRow("already fine") << QStringLiteral("DEALER_SENIOR") << QStringLiteral("DEALER_SENIOR");
    }

    // Types key by key into the real field, so the rule is tested as it applies during input. The
    // field and the model must both hold the corrected name, since the model's name is what gets
    // saved.
    void nameNormalisation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        EditorHarness h;
        // The nullopt stands for a new role; an existing one is passed as a RoleRecord.
        auto *w = new RoleEditorWindow(h.window.get(), *h.rest, {}, kCatalogue, std::nullopt, QStringLiteral("config"),
                                       1200, 0);
        w->setOpen(true);
        auto *field = w->findChild<QLineEdit *>(QStringLiteral("roleNameField"));
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), name);
        QCOMPARE(w->model()->name(), name);
        // The window is a child of the harness window. Deleting it here ends it while the harness
        // and its REST client still exist.
        delete w;
    }

    void superAdminNameIsFixed()
    {
        EditorHarness h;
        RoleEditorModel model(*h.rest, {}, kCatalogue, RoleRecord::fromJson(kRoles[0].toObject()));
        QVERIFY(model.nameReadOnly());
        // The change is ignored without an error, so the name stays as loaded even if a caller
        // bypasses the read-only field.
        model.setName(QStringLiteral("other"));
        QCOMPARE(model.name(), QStringLiteral("SUPER_ADMIN"));
        QCOMPARE(model.title(), QStringLiteral("Edit: SUPER_ADMIN"));
    }

    void groupSelection()
    {
        EditorHarness h;
        // The empty third argument sets no limit on what the user may grant, so the group button
        // below can tick each of the three client codes.
        auto *w = new RoleEditorWindow(h.window.get(), *h.rest, {}, kCatalogue, std::nullopt,
                                       QStringLiteral("permissions"), 1200, 0);
        w->setOpen(true);
        auto *groups = w->findChild<QListWidget *>(QStringLiteral("groupList"));
        QCOMPARE(groups->item(0)->text(), QStringLiteral("User Management"));
        // The list shows groups, not codes: Clients is the third group, after User Management and
        // one more.
        groups->setCurrentRow(2); // Clients
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("groupTitle"))->text(), QStringLiteral("Clients"));
        auto *toggle = w->findChild<KitButton *>(QStringLiteral("groupToggle"));
        // One of three codes is ticked. A partly ticked group counts as not selected, so the
        // button still offers to select it.
        w->findChild<QCheckBox *>(QStringLiteral("perm_CLIENT_READ"))->click(); // partly ticked
        QCOMPARE(toggle->text(), QStringLiteral("Select Group"));
        toggle->click();
        // The code ticked by hand is not listed twice, and the result follows the catalogue's
        // order.
        QCOMPARE(w->model()->tickedCodes(),
                 (QStringList{QStringLiteral("CLIENT_READ"), QStringLiteral("CLIENT_CREATE"),
                              QStringLiteral("CLIENT_DELETE")}));
        // The group button changes the model, and the check boxes must follow it.
        QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("perm_CLIENT_DELETE"))->isChecked());
        QCOMPARE(toggle->text(), QStringLiteral("Deselect Group"));
        // Deselecting clears the whole group, including the code that was ticked by hand before
        // the button was used.
        toggle->click();
        QVERIFY(w->model()->tickedCodes().isEmpty());
        QCOMPARE(w->findChild<QCheckBox *>(QStringLiteral("perm_CLIENT_CREATE"))->text(), QStringLiteral("CREATE"));
        delete w;
    }

    // DESK carries CLIENT_READ and RISK_READ, but the editing user lacks the second. It is dropped
    // when the record is loaded, not at the moment of saving, so saving the role also removes it
    // on the server.
    void codesTheUserLacksAreDropped()
    {
        EditorHarness h;
        h.route({{"PUT /roles/7", {200, EditorHarness::ok(kRoles[2])}}});
        // Answers whether the editing user holds a code; here that is true for everything but
        // RISK_READ.
        const auto holds = [](const QString &code) { return code != QLatin1String("RISK_READ"); };
        RoleEditorModel model(*h.rest, holds, kCatalogue, RoleRecord::fromJson(kRoles[2].toObject()), 20);
        QVERIFY(model.isTicked(QStringLiteral("CLIENT_READ")));
        QVERIFY(!model.isTicked(QStringLiteral("RISK_READ")));
        // Created before save(), so the signal cannot be missed.
        QSignalSpy saved(&model, &RoleEditorModel::saved);
        QVERIFY(model.save());
        QVERIFY(saved.wait());
        // Compares the whole body: permissions go out as plain names, unlike the id and name
        // objects the server sends, and no further keys are allowed.
        QCOMPARE(h.lastBody("PUT", "/roles/7"),
                 (QJsonObject{{QStringLiteral("id"), 7},
                              {QStringLiteral("name"), QStringLiteral("DESK")},
                              {QStringLiteral("description"), QStringLiteral("Trading desk")},
                              {QStringLiteral("permissions"), QJsonArray{QStringLiteral("CLIENT_READ")}}}));
        QCOMPARE(model.message(), QStringLiteral("Role updated!"));
    }

    void saveRules()
    {
        EditorHarness h;
        h.route({{"POST /roles", {200, EditorHarness::ok(roleJson(9, QStringLiteral("NEW_ONE"), {}))}}});
        auto *w = new RoleEditorWindow(h.window.get(), *h.rest, {}, kCatalogue, std::nullopt, QStringLiteral("config"),
                                       30, 0);
        // The window deletes itself after a successful save, so this test has no delete of its own
        // and watches for the end through the guard.
        QPointer<RoleEditorWindow> guard(w);
        QSignalSpy saved(w, &RoleEditorWindow::saved);
        w->setOpen(true);
        QCOMPARE(w->title(), QStringLiteral("New Role"));
        QCOMPARE(w->okButton()->text(), QStringLiteral("SAVE"));
        // The name is checked before anything is sent; the message appears at once and the server
        // has counted no request.
        w->submit(); // an empty name: nothing is sent
        auto *message = w->findChild<QLabel *>(QStringLiteral("roleMessage"));
        QCOMPARE(message->text(), QStringLiteral("Role name is required"));
        QCOMPARE(h.server.requestCount(), 0);

        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("roleNameField")), QStringLiteral("new one"));
        // A true result means that the request went out, not that it succeeded. The button changes
        // its text straight away, before the answer.
        QVERIFY(w->submit());
        QCOMPARE(w->okButton()->text(), QStringLiteral("SAVING..."));
        QVERIFY(saved.wait());
        QCOMPARE(message->text(), QStringLiteral("Role created!"));
        // The window stays open for a moment after saving so that the success message can be read.
        QVERIFY(w->isOpen());
        QTRY_VERIFY(guard.isNull()); // closes after the delay
        // The typed "new one" reaches the server in its corrected form.
        QCOMPARE(h.lastBody("POST", "/roles").value(QStringLiteral("name")).toString(), QStringLiteral("NEW_ONE"));
    }

    void saveFailure_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server message") << EditorHarness::failed(QStringLiteral("Role DESK already exists"))
                                        << QStringLiteral("Role DESK already exists");
        // An answer that brings no message of its own falls back to a fixed text.
        QTest::newRow("fallback") << EditorHarness::failed({}) << QStringLiteral("Save failed");
    }

    // A refused save must leave the editor usable: the message is marked as an error, saving has
    // ended so that another try is possible, and no close is requested.
    void saveFailure()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        EditorHarness h;
        h.route({{"POST /roles", {409, answer}}});
        RoleEditorModel model(*h.rest, {}, kCatalogue, std::nullopt, 10);
        QSignalSpy closing(&model, &RoleEditorModel::closeRequested);
        model.setName(QStringLiteral("desk"));
        // Returns true although the server will refuse, because the refusal arrives later.
        QVERIFY(model.save());
        QTRY_COMPARE(model.message(), shown);
        QVERIFY(model.messageIsError());
        QVERIFY(!model.saving());
        // The wait gives false when 50 ms pass without the signal, which is the wanted outcome
        // here.
        QVERIFY(!closing.wait(50));
    }

    void searchMatches_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        // An empty search matches each role.
        QTest::newRow("none") << QString()
                              << QStringList{QStringLiteral("SUPER_ADMIN"), QStringLiteral("ADMIN"),
                                             QStringLiteral("DESK")};
        // The text may stand anywhere in the name, so SUPER_ADMIN is found as well, and case does
        // not matter.
        QTest::newRow("name, any case") << QStringLiteral("admin")
                                        << QStringList{QStringLiteral("SUPER_ADMIN"), QStringLiteral("ADMIN")};
        // Found in the description "Trading desk", across the blank between its words.
        QTest::newRow("description") << QStringLiteral("TRADING D") << QStringList{QStringLiteral("DESK")};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
    }

    // Calls the matching rule directly on the records, with no server or view. The results keep
    // the order of kRoles.
    void searchMatches()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        QStringList found;
        for (const QJsonValue &v : kRoles) {
            const RoleRecord r = RoleRecord::fromJson(v.toObject());
            if (RolesModel::matches(r, search))
                found.append(r.name);
        }
        QCOMPARE(found, names);
    }

    void roleListAndDeleteRules()
    {
        EditorHarness h;
        // A copy, because the handler below removes the deleted role from it, so that the next
        // list request returns what a real server would.
        QJsonArray roles = kRoles;
        // A handler rather than fixed routes, since the answer to GET /roles must change after the
        // deletion.
        h.server.setHandler([&roles](const LoopbackRequest &r) {
            const QByteArray path = r.path().mid(4);
            if (r.method == "GET" && path == "/roles")
                return LoopbackResponse{200, QJsonDocument(EditorHarness::ok(roles)).toJson()};
            if (r.method == "GET" && path == "/roles/permissions")
                return LoopbackResponse{200, QJsonDocument(EditorHarness::ok(catalogueJson())).toJson()};
            if (r.method == "DELETE" && path == "/roles/7") {
                // DESK is at index 2 of the copy. Removing by position works once, and the test
                // deletes once.
                roles.removeAt(2);
                return LoopbackResponse{200, QJsonDocument(EditorHarness::ok()).toJson()};
            }
            // Requests not listed above fail with 404, so the view gets no data from them.
            return LoopbackResponse{404, R"({"success":false})"};
        });
        TestSettings settings;
        AuthStore auth(*h.rest, *settings);
        auto *view = new DealerConfigurationView(*h.rest, auth, h.window.get(), 20, 0);
        view->resize(1300, 320);
        view->show();
        RolesListWidget *list = view->rolesList();
        QAbstractItemModelTester tester(list->tableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(view->frame()->title(), QStringLiteral("Dealer Configuration"));
        QCOMPARE(view->frame()->searchField()->placeholderText(), QStringLiteral("Search roles..."));
        QTRY_COMPARE(list->tableModel()->dataRowCount(), 3);
        // Rows in the table do not yet mean that loading is over, so the flag is waited for
        // separately before the view is used.
        QTRY_VERIFY(!view->rolesModel()->loading());
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("totalLabel"))->text(), QStringLiteral("Total Roles: 3"));
        // The cell names the first four permissions and counts the rest: ADMIN has six, so it ends
        // in +2. The names keep their prefix here, unlike the labels inside the editor's groups.
        QCOMPARE(list->tableModel()->rowById(QStringLiteral("2"))->cells.at(1).text,
                 QStringLiteral("USER READ, USER CREATE, CLIENT READ, CLIENT CREATE, +2"));
        QCOMPARE(list->tableModel()->rowById(QStringLiteral("7"))->cells.at(0).text, QStringLiteral("DESK"));

        // Protected roles can be edited, never deleted.
        for (const QString &name : {QStringLiteral("SUPER_ADMIN"), QStringLiteral("ADMIN")}) {
            // Buttons are found by role name. For protected roles the delete button does not exist
            // at all; it is not merely disabled.
            QVERIFY(view->findChild<QToolButton *>(QStringLiteral("edit_") + name));
            QVERIFY(!view->findChild<QToolButton *>(QStringLiteral("delete_") + name));
        }
        auto *del = view->findChild<QToolButton *>(QStringLiteral("delete_DESK"));
        QVERIFY(del);
        QCOMPARE(del->toolTip(), QStringLiteral("Delete role"));

        // Search, and the mode switch keeps a text per mode.
        view->frame()->searchField()->setText(QStringLiteral("zzz"));
        QCOMPARE(list->tableModel()->dataRowCount(), 0);
        QCOMPARE(list->stateText(), QStringLiteral("NO ROLES FOUND"));
        QVERIFY(list->createFirstLink()->isVisible());
        // Both modes share one search field. Switching must bring up the other mode's own text,
        // empty here, and switching back must restore "zzz".
        view->findChild<QToolButton *>(QStringLiteral("marginsMode"))->click();
        QCOMPARE(view->frame()->searchText(), QString());
        QCOMPARE(view->frame()->searchField()->placeholderText(), QStringLiteral("Search policies..."));
        view->findChild<QToolButton *>(QStringLiteral("rolesMode"))->click();
        QCOMPARE(view->frame()->searchText(), QStringLiteral("zzz"));
        // The restored filter would hide each role, so it is cleared before the rows are used
        // again.
        view->frame()->searchField()->clear();
        // Fetched again after the mode switch instead of relying on the earlier pointer.
        list = view->rolesList();
        QCOMPARE(list->tableModel()->dataRowCount(), 3);

        // The editor on DESK closes when DESK is deleted.
        view->findChild<QToolButton *>(QStringLiteral("edit_DESK"))->click();
        // The view destroys the editor later on its own, so it is held by a QPointer that can
        // report this.
        QPointer<RoleEditorWindow> editor = view->roleEditor();
        QVERIFY(editor && editor->isOpen());
        QCOMPARE(editor->title(), QStringLiteral("Edit: DESK"));
        view->askDeleteRole(7);
        DialogWindow *confirm = view->deleteDialog();
        QCOMPARE(confirm->title(), QStringLiteral("Delete Role"));
        QCOMPARE(confirm->subtitle(), QStringLiteral("This action cannot be undone"));
        QCOMPARE(confirm->okButton()->text(), QStringLiteral("DELETE"));
        QCOMPARE(qobject_cast<QLabel *>(confirm->content())->text(),
                 QStringLiteral("Delete \"DESK\"? Users assigned this role may lose access."));
        // The dialog closes at once, before the server answers. The editor and the table row
        // disappear afterwards, which is why they are waited for.
        QVERIFY(confirm->submit());
        QVERIFY(!confirm->isOpen());
        QTRY_VERIFY(editor.isNull());
        QTRY_COMPARE(list->tableModel()->dataRowCount(), 2);
        // One confirmation sends one request.
        QCOMPARE(h.count("DELETE", "/roles/7"), 1);

        // Protected roles are never sent for deletion.
        view->askDeleteRole(2);
        // ADMIN has no delete button, so the call is made directly; the view must refuse it
        // without opening the dialog again.
        QVERIFY(!confirm->isOpen());
        // Needed before the end of the scope: locals are destroyed in reverse order, so auth and
        // the settings would go before the harness whose window owns the view.
        delete view;
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TstRoles)
#include "tst_roles.moc"
