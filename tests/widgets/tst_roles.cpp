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

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kCatalogue{u"USER_READ"_s,      u"USER_CREATE"_s,   u"CLIENT_READ"_s,
                             u"CLIENT_CREATE"_s,  u"CLIENT_DELETE"_s, u"TRADING_READ"_s,
                             u"FINANCE_MANAGE"_s, u"RISK_READ"_s,     u"SETTLEMENT_READ"_s};

QJsonObject roleJson(int id, const QString &name, const QStringList &codes, const QString &description = {})
{
    QJsonArray perms;
    for (const QString &c : codes)
        perms.append(QJsonObject{{u"id"_s, int(kCatalogue.indexOf(c)) + 1}, {u"name"_s, c}});
    return QJsonObject{{u"id"_s, id},
                       {u"name"_s, name},
                       {u"description"_s, description.isEmpty() ? QJsonValue() : QJsonValue(description)},
                       {u"permissions"_s, perms}};
}

QJsonArray catalogueJson()
{
    QJsonArray list;
    for (qsizetype i = 0; i < kCatalogue.size(); ++i)
        list.append(QJsonObject{{u"id"_s, int(i + 1)}, {u"name"_s, kCatalogue.at(i)}});
    return list;
}

const QJsonArray kRoles{roleJson(1, u"SUPER_ADMIN"_s, kCatalogue, u"Full control"_s),
                        roleJson(2, u"ADMIN"_s, kCatalogue.mid(0, 6), u"Back office"_s),
                        roleJson(7, u"DESK"_s, {u"CLIENT_READ"_s, u"RISK_READ"_s}, u"Trading desk"_s)};

} // namespace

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
        QTest::newRow("user") << u"USER_DELETE"_s << u"User Management"_s << u"DELETE"_s;
        QTest::newRow("second prefix") << u"TRADE_EXECUTE"_s << u"Trading"_s << u"TRADE EXECUTE"_s;
        QTest::newRow("bank is finance") << u"BANK_MANAGE"_s << u"Finance"_s << u"BANK MANAGE"_s;
        QTest::newRow("app update") << u"APP_UPDATE_READ"_s << u"Settings & Audit"_s << u"APP UPDATE READ"_s;
        QTest::newRow("global symbols") << u"GLOBAL_SYMBOL_EDIT"_s << u"Symbols"_s << u"GLOBAL SYMBOL EDIT"_s;
        QTest::newRow("no prefix") << u"MANUAL_TRADE_EXECUTE"_s << u"Other Permissions"_s << u"MANUAL TRADE EXECUTE"_s;
        QTest::newRow("prefix must begin the code")
            << u"SETTLEMENT_READ"_s << u"Other Permissions"_s << u"SETTLEMENT READ"_s;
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
        QTest::newRow("blanks") << u"senior dealer"_s << u"SENIOR_DEALER"_s;
        QTest::newRow("several blanks") << u"a  b"_s << u"A__B"_s;
        QTest::newRow("already fine") << u"DEALER_SENIOR"_s << u"DEALER_SENIOR"_s;
    }

    void nameNormalisation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        EditorHarness h;
        auto *w = new RoleEditorWindow(h.window.get(), *h.rest, {}, kCatalogue, std::nullopt, u"config"_s, 1200, 0);
        w->setOpen(true);
        auto *field = w->findChild<QLineEdit *>(u"roleNameField"_s);
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), name);
        QCOMPARE(w->model()->name(), name);
        delete w;
    }

    void superAdminNameIsFixed()
    {
        EditorHarness h;
        RoleEditorModel model(*h.rest, {}, kCatalogue, RoleRecord::fromJson(kRoles[0].toObject()));
        QVERIFY(model.nameReadOnly());
        model.setName(u"other"_s);
        QCOMPARE(model.name(), u"SUPER_ADMIN"_s);
        QCOMPARE(model.title(), u"Edit: SUPER_ADMIN"_s);
    }

    void groupSelection()
    {
        EditorHarness h;
        auto *w =
            new RoleEditorWindow(h.window.get(), *h.rest, {}, kCatalogue, std::nullopt, u"permissions"_s, 1200, 0);
        w->setOpen(true);
        auto *groups = w->findChild<QListWidget *>(u"groupList"_s);
        QCOMPARE(groups->item(0)->text(), u"User Management"_s);
        groups->setCurrentRow(2); // Clients
        QCOMPARE(w->findChild<QLabel *>(u"groupTitle"_s)->text(), u"Clients"_s);
        auto *toggle = w->findChild<KitButton *>(u"groupToggle"_s);
        w->findChild<QCheckBox *>(u"perm_CLIENT_READ"_s)->click(); // partly ticked
        QCOMPARE(toggle->text(), u"Select Group"_s);
        toggle->click();
        QCOMPARE(w->model()->tickedCodes(), (QStringList{u"CLIENT_READ"_s, u"CLIENT_CREATE"_s, u"CLIENT_DELETE"_s}));
        QVERIFY(w->findChild<QCheckBox *>(u"perm_CLIENT_DELETE"_s)->isChecked());
        QCOMPARE(toggle->text(), u"Deselect Group"_s);
        toggle->click();
        QVERIFY(w->model()->tickedCodes().isEmpty());
        QCOMPARE(w->findChild<QCheckBox *>(u"perm_CLIENT_CREATE"_s)->text(), u"CREATE"_s);
        delete w;
    }

    void codesTheUserLacksAreDropped()
    {
        EditorHarness h;
        h.route({{"PUT /roles/7", {200, EditorHarness::ok(kRoles[2])}}});
        const auto holds = [](const QString &code) { return code != "RISK_READ"_L1; };
        RoleEditorModel model(*h.rest, holds, kCatalogue, RoleRecord::fromJson(kRoles[2].toObject()), 20);
        QVERIFY(model.isTicked(u"CLIENT_READ"_s));
        QVERIFY(!model.isTicked(u"RISK_READ"_s));
        QSignalSpy saved(&model, &RoleEditorModel::saved);
        QVERIFY(model.save());
        QVERIFY(saved.wait());
        QCOMPARE(h.lastBody("PUT", "/roles/7"),
                 (QJsonObject{{u"id"_s, 7},
                              {u"name"_s, u"DESK"_s},
                              {u"description"_s, u"Trading desk"_s},
                              {u"permissions"_s, QJsonArray{u"CLIENT_READ"_s}}}));
        QCOMPARE(model.message(), u"Role updated!"_s);
    }

    void saveRules()
    {
        EditorHarness h;
        h.route({{"POST /roles", {200, EditorHarness::ok(roleJson(9, u"NEW_ONE"_s, {}))}}});
        auto *w = new RoleEditorWindow(h.window.get(), *h.rest, {}, kCatalogue, std::nullopt, u"config"_s, 30, 0);
        QPointer<RoleEditorWindow> guard(w);
        QSignalSpy saved(w, &RoleEditorWindow::saved);
        w->setOpen(true);
        QCOMPARE(w->title(), u"New Role"_s);
        QCOMPARE(w->okButton()->text(), u"SAVE"_s);
        w->submit(); // an empty name: nothing is sent
        auto *message = w->findChild<QLabel *>(u"roleMessage"_s);
        QCOMPARE(message->text(), u"Role name is required"_s);
        QCOMPARE(h.server.requestCount(), 0);

        QTest::keyClicks(w->findChild<QLineEdit *>(u"roleNameField"_s), u"new one"_s);
        QVERIFY(w->submit());
        QCOMPARE(w->okButton()->text(), u"SAVING..."_s);
        QVERIFY(saved.wait());
        QCOMPARE(message->text(), u"Role created!"_s);
        QVERIFY(w->isOpen());
        QTRY_VERIFY(guard.isNull()); // closes after the delay
        QCOMPARE(h.lastBody("POST", "/roles").value(u"name"_s).toString(), u"NEW_ONE"_s);
    }

    void saveFailure_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server message") << EditorHarness::failed(u"Role DESK already exists"_s)
                                        << u"Role DESK already exists"_s;
        QTest::newRow("fallback") << EditorHarness::failed({}) << u"Save failed"_s;
    }

    void saveFailure()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        EditorHarness h;
        h.route({{"POST /roles", {409, answer}}});
        RoleEditorModel model(*h.rest, {}, kCatalogue, std::nullopt, 10);
        QSignalSpy closing(&model, &RoleEditorModel::closeRequested);
        model.setName(u"desk"_s);
        QVERIFY(model.save());
        QTRY_COMPARE(model.message(), shown);
        QVERIFY(model.messageIsError());
        QVERIFY(!model.saving());
        QVERIFY(!closing.wait(50));
    }

    void searchMatches_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("none") << QString() << QStringList{u"SUPER_ADMIN"_s, u"ADMIN"_s, u"DESK"_s};
        QTest::newRow("name, any case") << u"admin"_s << QStringList{u"SUPER_ADMIN"_s, u"ADMIN"_s};
        QTest::newRow("description") << u"TRADING D"_s << QStringList{u"DESK"_s};
        QTest::newRow("nothing") << u"zzz"_s << QStringList{};
    }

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
        QJsonArray roles = kRoles;
        h.server.setHandler([&roles](const LoopbackRequest &r) {
            const QByteArray path = r.path().mid(4);
            if (r.method == "GET" && path == "/roles")
                return LoopbackResponse{200, QJsonDocument(EditorHarness::ok(roles)).toJson()};
            if (r.method == "GET" && path == "/roles/permissions")
                return LoopbackResponse{200, QJsonDocument(EditorHarness::ok(catalogueJson())).toJson()};
            if (r.method == "DELETE" && path == "/roles/7") {
                roles.removeAt(2);
                return LoopbackResponse{200, QJsonDocument(EditorHarness::ok()).toJson()};
            }
            return LoopbackResponse{404, R"({"success":false})"};
        });
        TestSettings settings;
        RecordingSounds sounds;
        AuthStore auth(*h.rest, *settings, sounds);
        auto *view = new DealerConfigurationView(*h.rest, auth, h.window.get(), 20, 0);
        view->resize(1300, 320);
        view->show();
        RolesListWidget *list = view->rolesList();
        QAbstractItemModelTester tester(list->tableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(view->frame()->title(), u"Dealer Configuration"_s);
        QCOMPARE(view->frame()->searchField()->placeholderText(), u"Search roles..."_s);
        QTRY_COMPARE(list->tableModel()->dataRowCount(), 3);
        QTRY_VERIFY(!view->rolesModel()->loading());
        QCOMPARE(view->findChild<QLabel *>(u"totalLabel"_s)->text(), u"Total Roles: 3"_s);
        QCOMPARE(list->tableModel()->rowById(u"2"_s)->cells.at(1).text,
                 u"USER READ, USER CREATE, CLIENT READ, CLIENT CREATE, +2"_s);
        QCOMPARE(list->tableModel()->rowById(u"7"_s)->cells.at(0).text, u"DESK"_s);

        // Protected roles can be edited, never deleted.
        for (const QString &name : {u"SUPER_ADMIN"_s, u"ADMIN"_s}) {
            QVERIFY(view->findChild<QToolButton *>(u"edit_"_s + name));
            QVERIFY(!view->findChild<QToolButton *>(u"delete_"_s + name));
        }
        auto *del = view->findChild<QToolButton *>(u"delete_DESK"_s);
        QVERIFY(del);
        QCOMPARE(del->toolTip(), u"Delete role"_s);

        // Search, and the mode switch keeps a text per mode.
        view->frame()->searchField()->setText(u"zzz"_s);
        QCOMPARE(list->tableModel()->dataRowCount(), 0);
        QCOMPARE(list->stateText(), u"NO ROLES FOUND"_s);
        QVERIFY(list->createFirstLink()->isVisible());
        view->findChild<QToolButton *>(u"marginsMode"_s)->click();
        QCOMPARE(view->frame()->searchText(), QString());
        QCOMPARE(view->frame()->searchField()->placeholderText(), u"Search policies..."_s);
        view->findChild<QToolButton *>(u"rolesMode"_s)->click();
        QCOMPARE(view->frame()->searchText(), u"zzz"_s);
        view->frame()->searchField()->clear();
        list = view->rolesList();
        QCOMPARE(list->tableModel()->dataRowCount(), 3);

        // The editor on DESK closes when DESK is deleted.
        view->findChild<QToolButton *>(u"edit_DESK"_s)->click();
        QPointer<RoleEditorWindow> editor = view->roleEditor();
        QVERIFY(editor && editor->isOpen());
        QCOMPARE(editor->title(), u"Edit: DESK"_s);
        view->askDeleteRole(7);
        DialogWindow *confirm = view->deleteDialog();
        QCOMPARE(confirm->title(), u"Delete Role"_s);
        QCOMPARE(confirm->subtitle(), u"This action cannot be undone"_s);
        QCOMPARE(confirm->okButton()->text(), u"DELETE"_s);
        QCOMPARE(qobject_cast<QLabel *>(confirm->content())->text(),
                 u"Delete \"DESK\"? Users assigned this role may lose access."_s);
        QVERIFY(confirm->submit());
        QVERIFY(!confirm->isOpen());
        QTRY_VERIFY(editor.isNull());
        QTRY_COMPARE(list->tableModel()->dataRowCount(), 2);
        QCOMPARE(h.count("DELETE", "/roles/7"), 1);

        // Protected roles are never sent for deletion.
        view->askDeleteRole(2);
        QVERIFY(!confirm->isOpen());
        delete view;
    }
};

QTEST_MAIN(TstRoles)
#include "tst_roles.moc"
