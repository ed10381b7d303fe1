// Account administration against the demo broker: a client created under dealer1, edited and credited through
// the editors, its balance read back; a staff user created and deleted; a role created, edited and deleted from
// the Dealer Configuration view. With QUORVEX_SCREENSHOTS set, the editors are saved as PNGs there.

#include "admin/roles/dealerconfigurationview.h"
#include "admin/roles/roleeditorwindow.h"
#include "admin/roles/roleslistwidget.h"
#include "app/navigator/navigatorstore.h"
#include "app/roles/rolesmodel.h"
#include "app/table/kittablemodel.h"
#include "app/trading/accountlist.h"
#include "clients/editors/clienteditorwindow.h"
#include "clients/editors/dealereditorwindow.h"
#include "clients/editors/moneytransactionwindow.h"
#include "core/clock.h"
#include "net/auth/authstore.h"
#include "net/rest/restclient.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWaitMs = 20000;

void shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + u".png"_s));
}

} // namespace

class TstAccountsAdmin : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    TestSettings m_settings;
    RecordingSounds m_sounds;
    QNetworkAccessManager m_network;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<QWidget> m_window;
    Clock m_clock;
    QString m_apiUrl;
    QString m_token;
    int m_forcedLogouts = 0;

    QJsonObject apiGet(const QString &path)
    {
        const DemoBrokerProcess::Reply r = m_broker->api("GET", path, QJsonValue(QJsonValue::Undefined), m_token);
        return r.data().toObject();
    }

    void type(QWidget *w, const QString &name, const QString &text)
    {
        auto *field = w->findChild<QLineEdit *>(name);
        QVERIFY2(field, qPrintable(name));
        field->clear();
        QTest::keyClicks(field, text);
    }

    void clickTab(DialogWindow *w, const QString &id)
    {
        QTest::mouseClick(w->findChild<QToolButton *>(u"tab_"_s + id), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_apiUrl = m_broker->apiUrl(1);
        m_rest = std::make_unique<RestClient>(
            m_network, [this] { return m_apiUrl; }, [this] { return m_settings->readToken(); },
            [this] { ++m_forcedLogouts; });
        m_auth = std::make_unique<AuthStore>(*m_rest, *m_settings, m_sounds);
        m_auth->initialize();
        std::optional<bool> outcome;
        m_auth->login(u"admin"_s, u"Admin@123"_s, QJsonValue(1), false, [&](bool ok) { outcome = ok; });
        QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, kWaitMs));
        QVERIFY(*outcome);
        m_token = m_auth->token();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1300, 820);
        m_window->show();
    }

    void cleanupTestCase()
    {
        QCOMPARE(m_forcedLogouts, 0);
        m_window.reset();
    }

    void clientCreatedEditedAndCredited()
    {
        const QString username = u"itest_"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);

        // Create under dealer1.
        int saved = 0;
        auto *create = new ClientEditorWindow(
            m_window.get(), *m_rest, std::nullopt, u"dealer-hier-3"_s, [&] { ++saved; }, 0);
        create->setOpen(true);
        auto *combo = create->findChild<QComboBox *>(u"policyCombo"_s);
        QTRY_VERIFY_WITH_TIMEOUT(combo->count() > 1, kWaitMs);
        type(create, u"usernameField"_s, username);
        type(create, u"emailField"_s, username + u"@example.com"_s);
        combo->setCurrentIndex(1);
        Q_EMIT combo->activated(1);
        shoot(create, u"client-editor-new-common"_s);
        clickTab(create, u"security"_s);
        type(create, u"passwordField"_s, u"Itest@123"_s);
        QVERIFY(create->submit());
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, kWaitMs);

        const DemoBrokerProcess::Reply found =
            m_broker->api("GET", u"/clients/search?query="_s + username, QJsonValue(QJsonValue::Undefined), m_token);
        const QJsonArray rows = found.data().toArray();
        QCOMPARE(rows.size(), 1);
        const qint64 id = rows.first().toObject().value(u"id"_s).toInteger();
        QCOMPARE(rows.first().toObject().value(u"parentId"_s).toInteger(), 3);

        // The navigator's tree holds the new client; the editors work on its node as the navigator hands it over.
        AccountList accounts(*m_rest);
        NavigatorStore navigator(*m_rest, *m_auth, accounts);
        auto treeNode = [&]() -> std::optional<NavigatorNode> {
            if (const NavigatorNode *n = navigator.node(NavigatorNode::clientId(id)))
                return *n;
            return std::nullopt;
        };
        navigator.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!navigator.loading() && treeNode().has_value(), kWaitMs);
        const QJsonObject record = treeNode()->raw.value_or(QJsonObject());
        QCOMPARE(record.value(u"mobile"_s), QJsonValue());
        const NodeRef node{treeNode()->id, treeNode()->label, record};
        QCOMPARE(node.label, QString::number(id) + u": "_s + username.toUpper());

        // Edit: only the changed fields travel.
        saved = 0;
        auto *edit = new ClientEditorWindow(
            m_window.get(), *m_rest, node, {}, [&] { ++saved; }, 0);
        edit->setOpen(true);
        QTRY_VERIFY_WITH_TIMEOUT(edit->findChild<QComboBox *>(u"policyCombo"_s)->count() > 1, kWaitMs);
        QCOMPARE(edit->model()->updateBody(), QJsonObject{});
        type(edit, u"mobileField"_s, u" 98450 11111 "_s);
        shoot(edit, u"client-editor-common"_s);
        clickTab(edit, u"security"_s);
        shoot(edit, u"client-editor-security"_s);
        clickTab(edit, u"trading"_s);
        edit->findChild<QCheckBox *>(u"multiSessionCheck"_s)->click();
        shoot(edit, u"client-editor-trading"_s);
        QCOMPARE(edit->model()->updateBody(),
                 (QJsonObject{{u"mobile"_s, u"98450 11111"_s}, {u"multiSession"_s, true}}));
        QVERIFY(edit->submit());
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, kWaitMs);
        QJsonObject now = apiGet(u"/clients/%1"_s.arg(id));
        QCOMPARE(now.value(u"mobile"_s).toString(), u"98450 11111"_s);
        QCOMPARE(now.value(u"multiSession"_s).toBool(), true);

        // Credit it: a deposit and a credit line.
        const QList<std::pair<QString, QString>> posts{{u"DEPOSIT"_s, u"5000"_s}, {u"CREDIT_IN"_s, u"2000"_s}};
        for (const auto &[kind, amount] : posts) {
            int posted = 0;
            auto *money = new MoneyTransactionWindow(
                m_window.get(), *m_rest, m_clock, node, [&] { ++posted; }, 0);
            money->setOpen(true);
            money->findChild<QRadioButton *>(u"type_"_s + kind)->click();
            type(money, u"amountField"_s, amount);
            if (kind == "DEPOSIT"_L1)
                shoot(money, u"money-transaction"_s);
            QVERIFY(money->submit()); // to the review
            QCOMPARE(money->model()->step(), MoneyTransactionModel::Step::Review);
            if (kind == "DEPOSIT"_L1)
                shoot(money, u"money-transaction-review"_s);
            QVERIFY(money->submit());
            QTRY_COMPARE_WITH_TIMEOUT(posted, 1, kWaitMs);
        }
        now = apiGet(u"/clients/%1"_s.arg(id));
        QCOMPARE(now.value(u"walletBalance"_s).toDouble(), 5000.0);
        QCOMPARE(now.value(u"creditBalance"_s).toDouble(), 2000.0);
        navigator.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!navigator.loading() && treeNode() &&
                                     treeNode()->raw.value_or(QJsonObject()).value(u"walletBalance"_s).toDouble() ==
                                         5000.0,
                                 kWaitMs);

        // A failed post keeps the dialog open with the server's reason.
        auto *refused = new MoneyTransactionWindow(m_window.get(), *m_rest, m_clock, node, {}, 0);
        refused->setOpen(true);
        type(refused, u"amountField"_s, u"0"_s);
        QVERIFY(refused->submit());
        QVERIFY(refused->submit());
        QTRY_VERIFY_WITH_TIMEOUT(!refused->model()->error().isEmpty(), kWaitMs);
        QVERIFY(refused->isOpen());
        delete refused;
    }

    void staffUserCreatedAndDeleted()
    {
        const QString username = u"desk_"_s + QUuid::createUuid().toString(QUuid::Id128).left(6);
        int saved = 0;
        auto *create = new DealerEditorWindow(
            m_window.get(), *m_rest, std::nullopt, u"dealer-hier-3"_s, [&] { ++saved; }, 0);
        create->setOpen(true);
        type(create, u"usernameField"_s, username);
        type(create, u"emailField"_s, username + u"@example.com"_s);
        clickTab(create, u"security"_s);
        type(create, u"passwordField"_s, u"Desk@1234"_s);
        clickTab(create, u"permissions"_s);
        QTRY_VERIFY_WITH_TIMEOUT(create->findChild<QCheckBox *>(u"role_DEALER"_s), kWaitMs);
        create->findChild<QCheckBox *>(u"role_DEALER"_s)->click();
        QVERIFY(create->submit());
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, kWaitMs);

        QJsonObject record;
        for (const QJsonValue &v :
             m_broker->api("GET", u"/users"_s, QJsonValue(QJsonValue::Undefined), m_token).data().toArray()) {
            if (v.toObject().value(u"username"_s).toString() == username)
                record = v.toObject();
        }
        QVERIFY(!record.isEmpty());
        QCOMPARE(record.value(u"parentId"_s).toInteger(), 3);
        const QString id = QString::number(record.value(u"id"_s).toInteger());

        saved = 0;
        auto *edit = new DealerEditorWindow(
            m_window.get(), *m_rest, NodeRef{u"dealer-hier-"_s + id, username.toUpper(), record}, {}, [&] { ++saved; },
            0);
        QPointer<DealerEditorWindow> guard(edit);
        edit->setOpen(true);
        clickTab(edit, u"permissions"_s);
        QTRY_VERIFY_WITH_TIMEOUT(edit->findChild<QCheckBox *>(u"role_MANAGER"_s), kWaitMs);
        shoot(edit, u"dealer-editor"_s);
        edit->deleteButton()->click();
        edit->deleteConfirmation()->confirmButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, kWaitMs);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(m_broker->api("GET", u"/users/"_s + id, QJsonValue(QJsonValue::Undefined), m_token).status, 404);
    }

    void roleCreatedEditedAndDeleted()
    {
        auto *view = new DealerConfigurationView(*m_rest, *m_auth, m_window.get(), 30, 0);
        view->setGeometry(0, 480, 1300, 320);
        view->show();
        RolesModel *roles = view->rolesModel();
        QTRY_VERIFY_WITH_TIMEOUT(!roles->loading() && !roles->roles().isEmpty(), kWaitMs);
        shoot(view, u"roles-list"_s);

        auto findRole = [roles](const QString &name) -> std::optional<RoleRecord> {
            for (const RoleRecord &r : roles->roles()) {
                if (r.name == name)
                    return r;
            }
            return std::nullopt;
        };

        // Create.
        view->findChild<KitButton *>(u"newButton"_s)->click();
        QPointer<RoleEditorWindow> editor = view->roleEditor();
        QVERIFY(editor);
        QTest::keyClicks(editor->findChild<QLineEdit *>(u"roleNameField"_s), u"senior desk"_s);
        clickTab(editor, u"permissions"_s);
        editor->findChild<QListWidget *>(u"groupList"_s)->setCurrentRow(2); // Clients
        editor->findChild<KitButton *>(u"groupToggle"_s)->click();
        editor->findChild<QCheckBox *>(u"perm_CLIENT_HARD_DELETE"_s)->click();
        shoot(editor, u"role-editor"_s);
        QVERIFY(editor->submit());
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(findRole(u"SENIOR_DESK"_s).has_value(), kWaitMs);
        QCOMPARE(findRole(u"SENIOR_DESK"_s)->permissions,
                 (QStringList{u"CLIENT_READ"_s, u"CLIENT_CREATE"_s, u"CLIENT_UPDATE"_s, u"CLIENT_DELETE"_s}));

        // Edit: the Permissions tab stays chosen; add a description and a code.
        const qint64 id = findRole(u"SENIOR_DESK"_s)->id;
        view->openRoleEditor(id);
        editor = view->roleEditor();
        QCOMPARE(editor->activeTab(), u"permissions"_s);
        clickTab(editor, u"config"_s);
        QTest::keyClicks(editor->findChild<QPlainTextEdit *>(u"roleDescriptionField"_s), u"Senior dealing desk"_s);
        editor->model()->setTicked(u"RISK_READ"_s, true);
        QVERIFY(editor->submit());
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(findRole(u"SENIOR_DESK"_s)->description == u"Senior dealing desk"_s, kWaitMs);
        QVERIFY(findRole(u"SENIOR_DESK"_s)->permissions.contains(u"RISK_READ"_s));

        // Delete.
        view->askDeleteRole(id);
        QVERIFY(view->deleteDialog()->submit());
        QTRY_VERIFY_WITH_TIMEOUT(!findRole(u"SENIOR_DESK"_s).has_value(), kWaitMs);
        const QJsonArray all =
            m_broker->api("GET", u"/roles"_s, QJsonValue(QJsonValue::Undefined), m_token).data().toArray();
        for (const QJsonValue &v : all)
            QVERIFY(v.toObject().value(u"name"_s).toString() != "SENIOR_DESK"_L1);
        delete view;
    }
};

QTEST_MAIN(TstAccountsAdmin)
#include "tst_accountsadmin.moc"
