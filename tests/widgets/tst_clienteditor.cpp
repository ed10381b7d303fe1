// The client editor: the bodies it sends (create, and update with only what changed), validation of the tab on
// display, the policy list and what the window shows around a save.

#include "clients/editors/clienteditorwindow.h"
#include "ui/kit/kitbutton.h"

#include "tst_clienteditor_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

/// A record as the navigator holds it, with every member the editor compares.
QJsonObject fullRecord()
{
    return QJsonObject{{u"id"_s, 42},
                       {u"username"_s, u"client42"_s},
                       {u"email"_s, u"c42@example.com"_s},
                       {u"mobile"_s, QJsonValue()},
                       {u"parentId"_s, 3},
                       {u"tradingPolicy"_s, QJsonObject{{u"id"_s, 1}, {u"name"_s, u"Standard"_s}}},
                       {u"withdrawalAllowed"_s, true},
                       {u"depositAllowed"_s, false},
                       {u"tradingFrozen"_s, false},
                       {u"ignoreLiquidation"_s, true},
                       {u"multiSession"_s, false}};
}

/// Applies typed changes to a form: text members, "policyId" (number or null), flags.
void applyChanges(ClientEditorModel::Form &f, const QJsonObject &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QString k = it.key();
        if (k == "email"_L1)
            f.email = it->toString();
        else if (k == "mobile"_L1)
            f.mobile = it->toString();
        else if (k == "password"_L1)
            f.password = it->toString();
        else if (k == "policyId"_L1)
            f.policyId = it->isNull() ? std::nullopt : std::optional<qint64>(it->toInteger());
        else if (k == "tradingFrozen"_L1)
            f.tradingFrozen = it->toBool();
        else if (k == "multiSession"_L1)
            f.multiSession = it->toBool();
        else if (k == "depositAllowed"_L1)
            f.depositAllowed = it->toBool();
        else
            QFAIL(qPrintable("unknown change " + k));
    }
}

QJsonObject without(QJsonObject o, const QStringList &keys)
{
    for (const QString &k : keys)
        o.remove(k);
    return o;
}

QJsonObject with(QJsonObject o, const QJsonObject &extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), *it);
    return o;
}

NodeRef clientNode(const QJsonObject &record, const QString &id = u"client-42"_s)
{
    return NodeRef{id, u"42: CLIENT42"_s, record};
}

} // namespace

class TstClientEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void updateBody_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QJsonObject>("expected");

        const QJsonObject full = fullRecord();
        const QJsonObject idOnly = with(without(full, {u"tradingPolicy"_s}), {{u"tradingPolicyId"_s, 2}});
        QTest::newRow("nothing changed") << full << QJsonObject{} << QJsonObject{};
        QTest::newRow("stored empty email becomes null")
            << with(full, {{u"email"_s, u""_s}}) << QJsonObject{} << QJsonObject{{u"email"_s, QJsonValue()}};
        QTest::newRow("blank email typed")
            << full << QJsonObject{{u"email"_s, u"   "_s}} << QJsonObject{{u"email"_s, QJsonValue()}};
        QTest::newRow("mobile trimmed") << full << QJsonObject{{u"mobile"_s, u" 98450 12345 "_s}}
                                        << QJsonObject{{u"mobile"_s, u"98450 12345"_s}};
        QTest::newRow("email equal after trimming")
            << full << QJsonObject{{u"email"_s, u" c42@example.com "_s}} << QJsonObject{};
        QTest::newRow("policy by bare id, only password")
            << idOnly << QJsonObject{{u"password"_s, u"Secret@1"_s}} << QJsonObject{{u"password"_s, u"Secret@1"_s}};
        QTest::newRow("blank password not sent") << idOnly << QJsonObject{{u"password"_s, u"   "_s}} << QJsonObject{};
        QTest::newRow("policy changed") << idOnly << QJsonObject{{u"policyId"_s, 3}}
                                        << QJsonObject{{u"tradingPolicyId"_s, 3}};
        QTest::newRow("flags changed") << full << QJsonObject{{u"tradingFrozen"_s, true}, {u"depositAllowed"_s, true}}
                                       << QJsonObject{{u"tradingFrozen"_s, true}, {u"depositAllowed"_s, true}};
        QTest::newRow("absent members count as changed")
            << without(full, {u"mobile"_s, u"multiSession"_s}) << QJsonObject{}
            << QJsonObject{{u"mobile"_s, QJsonValue()}, {u"multiSession"_s, false}};
    }

    void updateBody()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, changes);
        QFETCH(QJsonObject, expected);
        EditorHarness h;
        ClientEditorModel model(*h.rest, clientNode(record), {});
        applyChanges(model.form(), changes);
        const QJsonObject body = model.updateBody();
        QVERIFY2(!body.contains(u"username"_s) && !body.contains(u"parentId"_s), "never sent on update");
        QCOMPARE(body, expected);
    }

    void createBody_data()
    {
        QTest::addColumn<QString>("parentNode");
        QTest::addColumn<QJsonValue>("parentId");
        QTest::newRow("under a hierarchy dealer") << u"dealer-hier-3"_s << QJsonValue(3);
        QTest::newRow("under a flat dealer") << u"dealer-flat-17"_s << QJsonValue(17);
        QTest::newRow("at the clients root") << QString() << QJsonValue();
    }

    void createBody()
    {
        QFETCH(QString, parentNode);
        QFETCH(QJsonValue, parentId);
        EditorHarness h;
        ClientEditorModel model(*h.rest, std::nullopt, parentNode);
        ClientEditorModel::Form &f = model.form();
        f.username = u"newbie"_s;
        f.email = u"  "_s;
        f.mobile = u" 9845012345 "_s;
        f.password = u" pass word "_s;
        f.policyId = 2;
        const QJsonObject expected{
            {u"username"_s, u"newbie"_s},      {u"email"_s, QJsonValue()},  {u"mobile"_s, u"9845012345"_s},
            {u"password"_s, u" pass word "_s}, {u"policyId"_s, u"2"_s},     {u"tradingPolicyId"_s, 2},
            {u"withdrawalAllowed"_s, true},    {u"depositAllowed"_s, true}, {u"tradingFrozen"_s, false},
            {u"ignoreLiquidation"_s, false},   {u"multiSession"_s, false},  {u"parentId"_s, parentId}};
        QCOMPARE(model.createBody(), expected);
    }

    void validation_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("new: common needs a policy") << true << u"common"_s << QJsonObject{} << false;
        QTest::newRow("new: security needs a password") << true << u"security"_s << QJsonObject{} << false;
        QTest::newRow("new: trading has no rules") << true << u"trading"_s << QJsonObject{} << true;
        QTest::newRow("edit: bad email") << false << u"common"_s << QJsonObject{{u"email"_s, u"not-an-address"_s}}
                                         << false;
        QTest::newRow("edit: empty email is fine") << false << u"common"_s << QJsonObject{{u"email"_s, u" "_s}} << true;
        QTest::newRow("edit: password may stay empty") << false << u"security"_s << QJsonObject{} << true;
        QTest::newRow("edit: other tabs are the backend's")
            << false << u"security"_s << QJsonObject{{u"policyId"_s, QJsonValue()}} << true;
    }

    void validation()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, tab);
        QFETCH(QJsonObject, changes);
        QFETCH(bool, valid);
        EditorHarness h;
        ClientEditorModel model(*h.rest, isNew ? std::nullopt : std::optional<NodeRef>(clientNode(fullRecord())), {});
        if (isNew)
            model.form().username = u"someone"_s;
        applyChanges(model.form(), changes);
        QCOMPARE(model.validate(tab).isEmpty(), valid);
        // Nothing is sent for an invalid tab.
        QCOMPARE(model.save(tab), valid);
        QCOMPARE(model.error().isEmpty(), valid);
    }

    void editShowsRecordAndPolicyByBareId()
    {
        EditorHarness h;
        const QJsonArray policies{QJsonObject{{u"id"_s, 1}, {u"name"_s, u"Standard"_s}},
                                  QJsonObject{{u"id"_s, 2}, {u"name"_s, u"Intraday Pro"_s}}};
        h.route({{"GET /policies/active", {200, EditorHarness::ok(policies)}}});
        const QJsonObject record = with(without(fullRecord(), {u"tradingPolicy"_s}), {{u"tradingPolicyId"_s, 2}});
        auto *w =
            new ClientEditorWindow(h.window.get(), *h.rest, clientNode(record, u"client-standalone-42"_s), {}, {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), u"Client Account Update"_s);
        QCOMPARE(w->subtitle(), u"UID: client-standalone-42"_s);
        QCOMPARE(w->okButton()->text(), u"Apply"_s);
        auto *combo = w->findChild<QComboBox *>(u"policyCombo"_s);
        QTRY_COMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), u"Select Assignment Policy..."_s);
        QCOMPARE(combo->currentText(), u"Intraday Pro"_s);
        QVERIFY(w->findChild<QLineEdit *>(u"usernameField"_s)->isReadOnly());
        QCOMPARE(w->findChild<QLineEdit *>(u"passwordField"_s)->placeholderText(), u"Leave empty to keep current"_s);
        QVERIFY(!w->findChild<QCheckBox *>(u"depositCheck"_s)->isChecked());
        QVERIFY(w->findChild<QCheckBox *>(u"exemptCheck"_s)->isChecked());
        delete w;
    }

    void newClientDefaults()
    {
        EditorHarness h;
        h.route({{"GET /policies/active", {500, EditorHarness::failed(u"down"_s)}}});
        auto *w = new ClientEditorWindow(h.window.get(), *h.rest, std::nullopt, u"dealer-hier-3"_s, {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), u"Provisioning New Client"_s);
        QCOMPARE(w->subtitle(), u"Manual Provisioning"_s);
        QCOMPARE(w->okButton()->text(), u"OK"_s);
        QTRY_COMPARE(h.count("GET", "/policies/active"), 1);
        QTest::qWait(0);
        QCOMPARE(w->findChild<QComboBox *>(u"policyCombo"_s)->count(), 1); // a failed load leaves the list as it was
        QVERIFY(w->findChild<QCheckBox *>(u"withdrawalCheck"_s)->isChecked());
        QVERIFY(w->findChild<QCheckBox *>(u"depositCheck"_s)->isChecked());
        QVERIFY(!w->findChild<QCheckBox *>(u"freezeCheck"_s)->isChecked());
        QCOMPARE(w->findChild<QLineEdit *>(u"passwordField"_s)->placeholderText(), u"Min 6 characters"_s);
        delete w;
    }

    void saveFailureShowsText_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server message") << EditorHarness::failed(u"Email already used"_s) << u"Email already used"_s;
        QTest::newRow("no message") << EditorHarness::failed({}) << u"Critical operational failure occurred"_s;
    }

    void saveFailureShowsText()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        EditorHarness h;
        h.route({{"GET /policies/active", {200, EditorHarness::ok(QJsonArray())}}, {"PUT /clients/42", {400, answer}}});
        int saved = 0;
        auto *w = new ClientEditorWindow(
            h.window.get(), *h.rest, clientNode(fullRecord(), u"client-standalone-42"_s), {}, [&] { ++saved; }, 0);
        w->setOpen(true);
        QVERIFY(w->submit());
        QVERIFY(w->isOkBusy());
        auto *error = w->findChild<QLabel *>(u"errorLabel"_s);
        QTRY_COMPARE(error->text(), shown);
        QVERIFY(error->isVisible());
        QVERIFY(!w->isOkBusy());
        QVERIFY(w->isOpen());
        QCOMPARE(saved, 0);
        delete w;
    }

    void errorLineMovesNothing()
    {
        // The error line has its room from the start: the buttons stay under the pointer when it appears.
        EditorHarness h;
        h.route({{"GET /policies/active", {200, EditorHarness::ok(QJsonArray())}},
                 {"PUT /clients/42", {400, EditorHarness::failed(u"Email already used by another account"_s)}}});
        auto *w = new ClientEditorWindow(h.window.get(), *h.rest, clientNode(fullRecord()), {}, {}, 0);
        QSignalSpy policies(w->model(), &ClientEditorModel::policiesChanged);
        w->setOpen(true);
        QVERIFY(policies.wait());
        const auto where = [&](QWidget *widget) {
            QCoreApplication::sendPostedEvents(); // pending layouts
            return widget->mapTo(h.window.get(), QPoint(0, 0));
        };
        const QPoint ok = where(w->okButton());
        const QPoint top = where(w);
        const QPoint field = where(w->findChild<QLineEdit *>(u"emailField"_s));
        QVERIFY(w->submit());
        auto *error = w->findChild<QLabel *>(u"errorLabel"_s);
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(where(w->okButton()), ok);
        QCOMPARE(where(w), top);
        QCOMPARE(where(w->findChild<QLineEdit *>(u"emailField"_s)), field);
        delete w;
    }

    void saveUnderNumericIdThenTellsOpener()
    {
        EditorHarness h;
        h.route({{"GET /policies/active", {200, EditorHarness::ok(QJsonArray())}},
                 {"PUT /clients/42", {200, EditorHarness::ok(fullRecord())}}});
        int saved = 0;
        auto *w = new ClientEditorWindow(
            h.window.get(), *h.rest, clientNode(fullRecord(), u"client-standalone-42"_s), {}, [&] { ++saved; }, 0);
        QPointer<ClientEditorWindow> guard(w);
        w->setOpen(true);
        // Switching tabs keeps the values: the password typed on Security is sent with the flag from Trading.
        QTest::mouseClick(w->findChild<QToolButton *>(u"tab_security"_s), Qt::LeftButton);
        QTest::keyClicks(w->findChild<QLineEdit *>(u"passwordField"_s), u"Fresh@123"_s);
        QTest::mouseClick(w->findChild<QToolButton *>(u"tab_trading"_s), Qt::LeftButton);
        w->findChild<QCheckBox *>(u"freezeCheck"_s)->click();
        QVERIFY(w->submit());
        QTRY_COMPARE(saved, 1);
        QCOMPARE(h.lastBody("PUT", "/clients/42"),
                 (QJsonObject{{u"password"_s, u"Fresh@123"_s}, {u"tradingFrozen"_s, true}}));
        QTRY_VERIFY(guard.isNull()); // closed and gone
    }
};

QTEST_MAIN(TstClientEditor)
#include "tst_clienteditor.moc"
