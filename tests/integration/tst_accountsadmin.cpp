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

namespace {

// Drives the real editor windows against one demo broker process that all the tests share. The
// setup slot starts the broker, signs in as admin through the REST client and shows a host window;
// it must succeed first, because the test slots dereference the pointers it fills. Each test then
// works a window like a user, waits for a callback or a model to change, and compares the result
// with what the broker itself returns for the admin token. Saving is asynchronous, so a successful
// submit is followed by a wait of up to 20 seconds.
constexpr int kWaitMs = 20000;

// Without the environment variable this returns before touching the widget, so an ordinary run
// writes no files.
void shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Lets pending layout and paint events run first, so that the grab shows the state the test
    // has just set up.
    QCoreApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

class TstAccountsAdmin : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    TestSettings m_settings;
    QNetworkAccessManager m_network;
    std::unique_ptr<RestClient> m_rest;
    // Built from references to the REST client and the settings, so it is declared after both and
    // destroyed before them.
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<QWidget> m_window;
    Clock m_clock;
    QString m_apiUrl;
    // The admin's token, copied once after sign-in for the direct broker calls. The REST client
    // does not use this copy; it reads its token from the settings.
    QString m_token;
    // Raised by the REST client's callback and checked once at the end, so a forced logout in any
    // of the tests fails the run.
    int m_forcedLogouts = 0;

    // Reads a record straight from the broker, past the application's own stores. A reply that is
    // not an object gives an empty one, whose fields read as empty text, zero or false.
    QJsonObject apiGet(const QString &path)
    {
        const DemoBrokerProcess::Reply r = m_broker->api("GET", path, QJsonValue(QJsonValue::Undefined), m_token);
        return r.data().toObject();
    }

    // Sends key events instead of setting the text, so the field reports the input as a user's
    // edit. A failed lookup returns from this helper alone: the test is marked as failed, but the
    // calling slot runs on.
    void type(QWidget *w, const QString &name, const QString &text)
    {
        auto *field = w->findChild<QLineEdit *>(name);
        QVERIFY2(field, qPrintable(name));
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Tab buttons are found by object name: the id "security" gives "tab_security".
    void clickTab(DialogWindow *w, const QString &id)
    {
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("tab_") + id), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_apiUrl = m_broker->apiUrl(1);
        // Address and token are passed as functions, not values. The client can thus be built
        // before anyone has signed in and still pick up a token stored later.
        m_rest = std::make_unique<RestClient>(
            m_network, [this] { return m_apiUrl; }, [this] { return m_settings->readToken(); },
            [this] { ++m_forcedLogouts; });
        m_auth = std::make_unique<AuthStore>(*m_rest, *m_settings);
        m_auth->initialize();
        // Stays empty until the login answers. The wait therefore ends on a refusal too, and the
        // check after it fails at once instead of running into the timeout.
        std::optional<bool> outcome;
        m_auth->login(QStringLiteral("admin"), QStringLiteral("Admin@123"), QJsonValue(1), false,
                      [&](bool ok) { outcome = ok; });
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
        // Destroys the host and its child widgets while the REST client and the auth store they
        // may refer to still exist.
        m_window.reset();
    }

    // Follows one client through its whole path. The id found after creation leads to the
    // navigator node, and that node is the input of the edit and money windows, so a failure early
    // on stops everything after it.
    void clientCreatedEditedAndCredited()
    {
        // Eight random hex digits, as in "itest_3fa85f64", keep the name unique, which the search
        // for exactly one row below relies on.
        const QString username = QStringLiteral("itest_") + QUuid::createUuid().toString(QUuid::Id128).left(8);

        // Create under dealer1.
        int saved = 0;
        auto *create = new ClientEditorWindow(
            m_window.get(), *m_rest, std::nullopt, QStringLiteral("dealer-hier-3"), [&] { ++saved; }, 0);
        create->setOpen(true);
        auto *combo = create->findChild<QComboBox *>(QStringLiteral("policyCombo"));
        // The policies arrive after the window opens. Index 1 is chosen below, so at least two
        // entries must be there first.
        QTRY_VERIFY_WITH_TIMEOUT(combo->count() > 1, kWaitMs);
        type(create, QStringLiteral("usernameField"), username);
        type(create, QStringLiteral("emailField"), username + QStringLiteral("@example.com"));
        combo->setCurrentIndex(1);
        // Changing the index from code does not emit activated, which Qt keeps for a user's
        // choice, so the signal is sent by hand.
        Q_EMIT combo->activated(1);
        shoot(create, QStringLiteral("client-editor-new-common"));
        clickTab(create, QStringLiteral("security"));
        type(create, QStringLiteral("passwordField"), QStringLiteral("Itest@123"));
        QVERIFY(create->submit());
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, kWaitMs);

        const DemoBrokerProcess::Reply found = m_broker->api("GET", QStringLiteral("/clients/search?query=") + username,
                                                             QJsonValue(QJsonValue::Undefined), m_token);
        const QJsonArray rows = found.data().toArray();
        // Also guards the calls to first() below, which need a row that exists.
        QCOMPARE(rows.size(), 1);
        const qint64 id = rows.first().toObject().value(QStringLiteral("id")).toInteger();
        // The 3 comes from the parent "dealer-hier-3" given to the editor.
        QCOMPARE(rows.first().toObject().value(QStringLiteral("parentId")).toInteger(), 3);

        // The navigator's tree holds the new client; the editors work on its node as the navigator hands it over.
        AccountList accounts(*m_rest);
        NavigatorStore navigator(*m_rest, *m_auth, accounts);
        // Returns a copy of the node, so no pointer into the store is held across a refresh.
        auto treeNode = [&]() -> std::optional<NavigatorNode> {
            if (const NavigatorNode *n = navigator.node(NavigatorNode::clientId(id)))
                return *n;
            return std::nullopt;
        };
        navigator.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!navigator.loading() && treeNode().has_value(), kWaitMs);
        const QJsonObject record = treeNode()->raw.value_or(QJsonObject());
        // Expects an explicit null. A missing key would read as undefined, which does not equal
        // null, and fail here.
        QCOMPARE(record.value(QStringLiteral("mobile")), QJsonValue());
        const NodeRef node{treeNode()->id, treeNode()->label, record};
        // For id 57 and name "itest_3fa85f64" the label is "57: ITEST_3FA85F64".
        QCOMPARE(node.label, QString::number(id) + QStringLiteral(": ") + username.toUpper());

        // Edit: only the changed fields travel.
        saved = 0;
        auto *edit = new ClientEditorWindow(
            m_window.get(), *m_rest, node, {}, [&] { ++saved; }, 0);
        edit->setOpen(true);
        QTRY_VERIFY_WITH_TIMEOUT(edit->findChild<QComboBox *>(QStringLiteral("policyCombo"))->count() > 1, kWaitMs);
        // Checked after the policy list has arrived, so filling the combo box must not count as a
        // change by the user.
        QCOMPARE(edit->model()->updateBody(), QJsonObject{});
        // The outer spaces must be trimmed and the inner one kept: the body below expects "98450
        // 11111".
        type(edit, QStringLiteral("mobileField"), QStringLiteral(" 98450 11111 "));
        shoot(edit, QStringLiteral("client-editor-common"));
        clickTab(edit, QStringLiteral("security"));
        shoot(edit, QStringLiteral("client-editor-security"));
        clickTab(edit, QStringLiteral("trading"));
        edit->findChild<QCheckBox *>(QStringLiteral("multiSessionCheck"))->click();
        shoot(edit, QStringLiteral("client-editor-trading"));
        // Compares the whole object, so one extra unchanged field in the body would fail the test.
        QCOMPARE(edit->model()->updateBody(),
                 (QJsonObject{{QStringLiteral("mobile"), QStringLiteral("98450 11111")},
                              {QStringLiteral("multiSession"), true}}));
        QVERIFY(edit->submit());
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, kWaitMs);
        QJsonObject now = apiGet(QStringLiteral("/clients/%1").arg(id));
        QCOMPARE(now.value(QStringLiteral("mobile")).toString(), QStringLiteral("98450 11111"));
        QCOMPARE(now.value(QStringLiteral("multiSession")).toBool(), true);

        // Credit it: a deposit and a credit line.
        const QList<std::pair<QString, QString>> posts{{QStringLiteral("DEPOSIT"), QStringLiteral("5000")},
                                                       {QStringLiteral("CREDIT_IN"), QStringLiteral("2000")}};
        for (const auto &[kind, amount] : posts) {
            // Starts again at zero for each window, so every transaction has to report its own
            // success.
            int posted = 0;
            auto *money = new MoneyTransactionWindow(
                m_window.get(), *m_rest, m_clock, node, [&] { ++posted; }, 0);
            money->setOpen(true);
            money->findChild<QRadioButton *>(QStringLiteral("type_") + kind)->click();
            type(money, QStringLiteral("amountField"), amount);
            if (kind == QLatin1String("DEPOSIT"))
                shoot(money, QStringLiteral("money-transaction"));
            QVERIFY(money->submit()); // to the review
            QCOMPARE(money->model()->step(), MoneyTransactionModel::Step::Review);
            if (kind == QLatin1String("DEPOSIT"))
                shoot(money, QStringLiteral("money-transaction-review"));
            // The first submit only moved the window to its review step; this second one sends the
            // transaction.
            QVERIFY(money->submit());
            QTRY_COMPARE_WITH_TIMEOUT(posted, 1, kWaitMs);
        }
        now = apiGet(QStringLiteral("/clients/%1").arg(id));
        // The two amounts must stay apart: the deposit gives a wallet of 5000, not 7000, and the
        // credit line shows up as 2000 in its own balance.
        QCOMPARE(now.value(QStringLiteral("walletBalance")).toDouble(), 5000.0);
        QCOMPARE(now.value(QStringLiteral("creditBalance")).toDouble(), 2000.0);
        navigator.refresh();
        // The node is tested before it is read, since the lookup can come back empty while the
        // tree reloads.
        QTRY_VERIFY_WITH_TIMEOUT(
            !navigator.loading() && treeNode() &&
                treeNode()->raw.value_or(QJsonObject()).value(QStringLiteral("walletBalance")).toDouble() == 5000.0,
            kWaitMs);

        // A failed post keeps the dialog open with the server's reason.
        auto *refused = new MoneyTransactionWindow(m_window.get(), *m_rest, m_clock, node, {}, 0);
        refused->setOpen(true);
        type(refused, QStringLiteral("amountField"), QStringLiteral("0"));
        // An amount of zero passes both steps in the window, so both submits return true; the
        // refusal arrives later as the model's error.
        QVERIFY(refused->submit());
        QVERIFY(refused->submit());
        QTRY_VERIFY_WITH_TIMEOUT(!refused->model()->error().isEmpty(), kWaitMs);
        QVERIFY(refused->isOpen());
        // The refused window is still open, so it is removed here and does not stay over the host
        // window for the next test.
        delete refused;
    }

    // Creates the user with one role, fetches its record from the broker, and hands that record to
    // a second editor that deletes it. The same kind of callback reports both the save and the
    // deletion.
    void staffUserCreatedAndDeleted()
    {
        const QString username = QStringLiteral("desk_") + QUuid::createUuid().toString(QUuid::Id128).left(6);
        int saved = 0;
        auto *create = new DealerEditorWindow(
            m_window.get(), *m_rest, std::nullopt, QStringLiteral("dealer-hier-3"), [&] { ++saved; }, 0);
        create->setOpen(true);
        type(create, QStringLiteral("usernameField"), username);
        type(create, QStringLiteral("emailField"), username + QStringLiteral("@example.com"));
        clickTab(create, QStringLiteral("security"));
        type(create, QStringLiteral("passwordField"), QStringLiteral("Desk@1234"));
        clickTab(create, QStringLiteral("permissions"));
        // The role boxes do not exist until the roles have loaded, so the wait is for the box
        // itself to appear.
        QTRY_VERIFY_WITH_TIMEOUT(create->findChild<QCheckBox *>(QStringLiteral("role_DEALER")), kWaitMs);
        create->findChild<QCheckBox *>(QStringLiteral("role_DEALER"))->click();
        QVERIFY(create->submit());
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, kWaitMs);

        QJsonObject record;
        // The broker's list is searched by name; with no match the record stays empty and the
        // check after the loop fails.
        for (const QJsonValue &v :
             m_broker->api("GET", QStringLiteral("/users"), QJsonValue(QJsonValue::Undefined), m_token)
                 .data()
                 .toArray()) {
            if (v.toObject().value(QStringLiteral("username")).toString() == username)
                record = v.toObject();
        }
        QVERIFY(!record.isEmpty());
        QCOMPARE(record.value(QStringLiteral("parentId")).toInteger(), 3);
        const QString id = QString::number(record.value(QStringLiteral("id")).toInteger());

        saved = 0;
        auto *edit = new DealerEditorWindow(
            m_window.get(), *m_rest, NodeRef{QStringLiteral("dealer-hier-") + id, username.toUpper(), record}, {},
            [&] { ++saved; }, 0);
        // Becomes null when the window is destroyed. The test expects the window to go away by
        // itself after the deletion, so the raw pointer must not be used from then on.
        QPointer<DealerEditorWindow> guard(edit);
        edit->setOpen(true);
        clickTab(edit, QStringLiteral("permissions"));
        QTRY_VERIFY_WITH_TIMEOUT(edit->findChild<QCheckBox *>(QStringLiteral("role_MANAGER")), kWaitMs);
        shoot(edit, QStringLiteral("dealer-editor"));
        // This click does not delete yet; the deletion needs the confirm button of the dialog as
        // well.
        edit->deleteButton()->click();
        edit->deleteConfirmation()->confirmButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, kWaitMs);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(
            m_broker->api("GET", QStringLiteral("/users/") + id, QJsonValue(QJsonValue::Undefined), m_token).status,
            404);
    }

    // Takes one role through the view's own editor and delete dialog. The name is typed as "senior
    // desk" but comes back as "SENIOR_DESK", and all lookups use that second form.
    void roleCreatedEditedAndDeleted()
    {
        auto *view = new DealerConfigurationView(*m_rest, *m_auth, m_window.get(), 30, 0);
        // Takes the full width at the bottom of the 1300 by 820 host window, ending at 480 + 320 =
        // 800.
        view->setGeometry(0, 480, 1300, 320);
        view->show();
        RolesModel *roles = view->rolesModel();
        QTRY_VERIFY_WITH_TIMEOUT(!roles->loading() && !roles->roles().isEmpty(), kWaitMs);
        shoot(view, QStringLiteral("roles-list"));

        // Searches the model's current list on each call and returns a copy, so it can be polled
        // while the list reloads.
        auto findRole = [roles](const QString &name) -> std::optional<RoleRecord> {
            for (const RoleRecord &r : roles->roles()) {
                if (r.name == name)
                    return r;
            }
            return std::nullopt;
        };

        // Create.
        view->findChild<KitButton *>(QStringLiteral("newButton"))->click();
        // Tracks the editor's lifetime: the pointer turning null is how the test sees that the
        // window closed after a save.
        QPointer<RoleEditorWindow> editor = view->roleEditor();
        QVERIFY(editor);
        QTest::keyClicks(editor->findChild<QLineEdit *>(QStringLiteral("roleNameField")),
                         QStringLiteral("senior desk"));
        clickTab(editor, QStringLiteral("permissions"));
        editor->findChild<QListWidget *>(QStringLiteral("groupList"))->setCurrentRow(2); // Clients
        editor->findChild<KitButton *>(QStringLiteral("groupToggle"))->click();
        // The group toggle has just ticked every permission of the group, so this click takes the
        // hard delete out again, leaving the four codes compared below.
        editor->findChild<QCheckBox *>(QStringLiteral("perm_CLIENT_HARD_DELETE"))->click();
        shoot(editor, QStringLiteral("role-editor"));
        QVERIFY(editor->submit());
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), kWaitMs);
        // A separate wait, because the editor may be gone before the reloaded list holds the new
        // role.
        QTRY_VERIFY_WITH_TIMEOUT(findRole(QStringLiteral("SENIOR_DESK")).has_value(), kWaitMs);
        // String lists compare in order, so the codes must come back in this sequence too.
        QCOMPARE(findRole(QStringLiteral("SENIOR_DESK"))->permissions,
                 (QStringList{QStringLiteral("CLIENT_READ"), QStringLiteral("CLIENT_CREATE"),
                              QStringLiteral("CLIENT_UPDATE"), QStringLiteral("CLIENT_DELETE")}));

        // Edit: the Permissions tab stays chosen; add a description and a code.
        const qint64 id = findRole(QStringLiteral("SENIOR_DESK"))->id;
        view->openRoleEditor(id);
        editor = view->roleEditor();
        // This is a new window, so the chosen tab must have outlived the one that was closed.
        QCOMPARE(editor->activeTab(), QStringLiteral("permissions"));
        clickTab(editor, QStringLiteral("config"));
        QTest::keyClicks(editor->findChild<QPlainTextEdit *>(QStringLiteral("roleDescriptionField")),
                         QStringLiteral("Senior dealing desk"));
        // Ticks the code through the model, so the Permissions tab does not have to be shown
        // again.
        editor->model()->setTicked(QStringLiteral("RISK_READ"), true);
        QVERIFY(editor->submit());
        QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            findRole(QStringLiteral("SENIOR_DESK"))->description == QStringLiteral("Senior dealing desk"), kWaitMs);
        // Needs no wait of its own: once the new description is in the list, the record comes from
        // after the save.
        QVERIFY(findRole(QStringLiteral("SENIOR_DESK"))->permissions.contains(QStringLiteral("RISK_READ")));

        // Delete.
        view->askDeleteRole(id);
        QVERIFY(view->deleteDialog()->submit());
        QTRY_VERIFY_WITH_TIMEOUT(!findRole(QStringLiteral("SENIOR_DESK")).has_value(), kWaitMs);
        // Asks the broker as well, since the role missing from the model's list does not prove
        // that it was deleted there.
        const QJsonArray all =
            m_broker->api("GET", QStringLiteral("/roles"), QJsonValue(QJsonValue::Undefined), m_token).data().toArray();
        for (const QJsonValue &v : all)
            QVERIFY(v.toObject().value(QStringLiteral("name")).toString() != QLatin1String("SENIOR_DESK"));
        // Removes the view from the shared host window while the REST client and auth store it was
        // given are still alive.
        delete view;
    }
};

// Supplies a main function with a QApplication, which widgets require. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstAccountsAdmin)
#include "tst_accountsadmin.moc"
