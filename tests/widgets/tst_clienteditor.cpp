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

namespace {

/// A record as the navigator holds it, with every member the editor compares.
QJsonObject fullRecord()
{
    // Values the expectations below lean on: id 42 is the number in the request path, mobile is
    // stored as null rather than left out, and depositAllowed is false although a new client
    // starts with it true, so a form that ignored the record would show.
    return QJsonObject{{QStringLiteral("id"), 42},
                       {QStringLiteral("username"), QStringLiteral("client42")},
                       {QStringLiteral("email"), QStringLiteral("c42@example.com")},
                       {QStringLiteral("mobile"), QJsonValue()},
                       {QStringLiteral("parentId"), 3},
                       {QStringLiteral("tradingPolicy"),
                        QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Standard")}}},
                       {QStringLiteral("withdrawalAllowed"), true},
                       {QStringLiteral("depositAllowed"), false},
                       {QStringLiteral("tradingFrozen"), false},
                       {QStringLiteral("ignoreLiquidation"), true},
                       {QStringLiteral("multiSession"), false}};
}

/// Applies typed changes to a form: text members, "policyId" (number or null), flags.
void applyChanges(ClientEditorModel::Form &f, const QJsonObject &changes)
{
    // Matches members by name and overwrites the form field, so a field without a change keeps
    // what the model loaded. A null policyId clears the choice and a number sets it. QFAIL on an
    // unknown name records the failure but returns from this helper only; the calling test runs on
    // to its next check.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QString k = it.key();
        if (k == QLatin1String("email"))
            f.email = it->toString();
        else if (k == QLatin1String("mobile"))
            f.mobile = it->toString();
        else if (k == QLatin1String("password"))
            f.password = it->toString();
        else if (k == QLatin1String("policyId"))
            f.policyId = it->isNull() ? std::nullopt : std::optional<qint64>(it->toInteger());
        else if (k == QLatin1String("tradingFrozen"))
            f.tradingFrozen = it->toBool();
        else if (k == QLatin1String("multiSession"))
            f.multiSession = it->toBool();
        else if (k == QLatin1String("depositAllowed"))
            f.depositAllowed = it->toBool();
        else
            QFAIL(qPrintable("unknown change " + k));
    }
}

// Works on its own copy, so the record passed in stays whole for the next row. A key that isn't
// there is skipped.
QJsonObject without(QJsonObject o, const QStringList &keys)
{
    for (const QString &k : keys)
        o.remove(k);
    return o;
}

// insert() replaces a member of the same name, so an extra email swaps the stored address for the
// new one, while a name the record lacks, such as tradingPolicyId, is added.
QJsonObject with(QJsonObject o, const QJsonObject &extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), *it);
    return o;
}

// The node id and the record's numeric id are separate: tests that pass client-standalone-42 still
// expect their requests under /clients/42.
NodeRef clientNode(const QJsonObject &record, const QString &id = QStringLiteral("client-42"))
{
    return NodeRef{id, QStringLiteral("42: CLIENT42"), record};
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to fill the rows
// for its namesake. The body and validation tests drive the model alone; the others open the real
// window against the loopback server. Each test function builds its own EditorHarness, so they
// share no requests or routes.
class TstClientEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so windows built later find the theme already applied.
    void initTestCase() { Theme::apply(*qApp); }

    // A row holds the record the editor opens with, the edits made to the form and the exact body
    // expected. An empty expected object means that no member counts as changed.
    void updateBody_data()
    {
        // The column types have to be the ones named by QFETCH in updateBody(); a different type
        // there fails at run time, not when compiling.
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QJsonObject>("expected");

        const QJsonObject full = fullRecord();
        // The same client with its policy given as the plain number tradingPolicyId 2, in place of
        // the nested tradingPolicy object with id 1. The model has to read both shapes.
        const QJsonObject idOnly =
            with(without(full, {QStringLiteral("tradingPolicy")}), {{QStringLiteral("tradingPolicyId"), 2}});
        QTest::newRow("nothing changed") << full << QJsonObject{} << QJsonObject{};
        // The form isn't touched here. Its empty text becomes null when the body is built, and
        // null differs from the stored empty string, so email is sent even though nobody edited
        // it.
        QTest::newRow("stored empty email becomes null")
            << with(full, {{QStringLiteral("email"), QStringLiteral("")}}) << QJsonObject{}
            << QJsonObject{{QStringLiteral("email"), QJsonValue()}};
        // Spaces alone count as no address, and null is sent to clear the stored one.
        QTest::newRow("blank email typed") << full << QJsonObject{{QStringLiteral("email"), QStringLiteral("   ")}}
                                           << QJsonObject{{QStringLiteral("email"), QJsonValue()}};
        // Only the ends are trimmed; the space between the two groups of digits stays.
        QTest::newRow("mobile trimmed") << full
                                        << QJsonObject{{QStringLiteral("mobile"), QStringLiteral(" 98450 12345 ")}}
                                        << QJsonObject{{QStringLiteral("mobile"), QStringLiteral("98450 12345")}};
        // Trimming comes before the comparison, so stray spaces around the stored address make no
        // change.
        QTest::newRow("email equal after trimming")
            << full << QJsonObject{{QStringLiteral("email"), QStringLiteral(" c42@example.com ")}} << QJsonObject{};
        // The form's policy has to match the record's tradingPolicyId 2, or the body would carry a
        // policy next to the password.
        QTest::newRow("policy by bare id, only password")
            << idOnly << QJsonObject{{QStringLiteral("password"), QStringLiteral("Secret@1")}}
            << QJsonObject{{QStringLiteral("password"), QStringLiteral("Secret@1")}};
        // A password of spaces is treated as not entered, so the member is left out.
        QTest::newRow("blank password not sent")
            << idOnly << QJsonObject{{QStringLiteral("password"), QStringLiteral("   ")}} << QJsonObject{};
        // The policy goes from 2 to 3. An update carries it as a number under tradingPolicyId
        // only, unlike createBody(), which adds a policyId text.
        QTest::newRow("policy changed") << idOnly << QJsonObject{{QStringLiteral("policyId"), 3}}
                                        << QJsonObject{{QStringLiteral("tradingPolicyId"), 3}};
        // Both flags go from false to true and are sent; the other three equal the record and stay
        // out.
        QTest::newRow("flags changed") << full
                                       << QJsonObject{{QStringLiteral("tradingFrozen"), true},
                                                      {QStringLiteral("depositAllowed"), true}}
                                       << QJsonObject{{QStringLiteral("tradingFrozen"), true},
                                                      {QStringLiteral("depositAllowed"), true}};
        // A missing member isn't the same as a stored null or false: QJsonObject gives an
        // undefined value for it, which equals neither. The untouched form therefore sends mobile
        // as null here, while in the first row, where the record stores that null, it sends
        // nothing.
        QTest::newRow("absent members count as changed")
            << without(full, {QStringLiteral("mobile"), QStringLiteral("multiSession")}) << QJsonObject{}
            << QJsonObject{{QStringLiteral("mobile"), QJsonValue()}, {QStringLiteral("multiSession"), false}};
    }

    void updateBody()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, changes);
        QFETCH(QJsonObject, expected);
        EditorHarness h;
        ClientEditorModel model(*h.rest, clientNode(record), {});
        // The model fills its form from the record on construction, so the edits have to come
        // after it.
        applyChanges(model.form(), changes);
        const QJsonObject body = model.updateBody();
        // No expected body has these members, so the comparison below would catch them too; this
        // check gives such a failure its reason.
        QVERIFY2(!body.contains(QStringLiteral("username")) && !body.contains(QStringLiteral("parentId")),
                 "never sent on update");
        // Objects compare by names and values, so a member too many fails just like a missing one,
        // and the order of insertion doesn't matter.
        QCOMPARE(body, expected);
    }

    void createBody_data()
    {
        QTest::addColumn<QString>("parentNode");
        QTest::addColumn<QJsonValue>("parentId");
        // The parent's number is the tail of the node id, whichever dealer tree it comes from:
        // dealer-hier-3 gives 3 and dealer-flat-17 gives 17.
        QTest::newRow("under a hierarchy dealer") << QStringLiteral("dealer-hier-3") << QJsonValue(3);
        QTest::newRow("under a flat dealer") << QStringLiteral("dealer-flat-17") << QJsonValue(17);
        // Without a parent node the body still has parentId, set to null.
        QTest::newRow("at the clients root") << QString() << QJsonValue();
    }

    void createBody()
    {
        QFETCH(QString, parentNode);
        QFETCH(QJsonValue, parentId);
        EditorHarness h;
        // No node means a new client, whose parent is known only by its node id.
        ClientEditorModel model(*h.rest, std::nullopt, parentNode);
        ClientEditorModel::Form &f = model.form();
        f.username = QStringLiteral("newbie");
        f.email = QStringLiteral("  ");
        f.mobile = QStringLiteral(" 9845012345 ");
        // The password goes out exactly as typed, outer spaces included, whereas the mobile loses
        // its own and the blank email becomes null.
        f.password = QStringLiteral(" pass word ");
        f.policyId = 2;
        // Policy 2 is expected twice, as text under policyId and as a number under
        // tradingPolicyId; a JSON text never equals a number, so the types matter. The test sets
        // no flags, so the five flag values are the defaults of a new form.
        const QJsonObject expected{{QStringLiteral("username"), QStringLiteral("newbie")},
                                   {QStringLiteral("email"), QJsonValue()},
                                   {QStringLiteral("mobile"), QStringLiteral("9845012345")},
                                   {QStringLiteral("password"), QStringLiteral(" pass word ")},
                                   {QStringLiteral("policyId"), QStringLiteral("2")},
                                   {QStringLiteral("tradingPolicyId"), 2},
                                   {QStringLiteral("withdrawalAllowed"), true},
                                   {QStringLiteral("depositAllowed"), true},
                                   {QStringLiteral("tradingFrozen"), false},
                                   {QStringLiteral("ignoreLiquidation"), false},
                                   {QStringLiteral("multiSession"), false},
                                   {QStringLiteral("parentId"), parentId}};
        QCOMPARE(model.createBody(), expected);
    }

    void validation_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<bool>("valid");
        // validation() fills in the username, which leaves the missing policy to fail this tab.
        QTest::newRow("new: common needs a policy") << true << QStringLiteral("common") << QJsonObject{} << false;
        QTest::newRow("new: security needs a password") << true << QStringLiteral("security") << QJsonObject{} << false;
        // Valid although policy and password are both still missing, because those rules belong to
        // other tabs.
        QTest::newRow("new: trading has no rules") << true << QStringLiteral("trading") << QJsonObject{} << true;
        QTest::newRow("edit: bad email") << false << QStringLiteral("common")
                                         << QJsonObject{{QStringLiteral("email"), QStringLiteral("not-an-address")}}
                                         << false;
        // A blank email counts as no address, which is allowed, and not as a badly formed one.
        QTest::newRow("edit: empty email is fine")
            << false << QStringLiteral("common") << QJsonObject{{QStringLiteral("email"), QStringLiteral(" ")}} << true;
        QTest::newRow("edit: password may stay empty") << false << QStringLiteral("security") << QJsonObject{} << true;
        // The policy is cleared, which fails the common tab of a new client, yet only the tab
        // passed in is checked and the save goes out.
        QTest::newRow("edit: other tabs are the backend's")
            << false << QStringLiteral("security") << QJsonObject{{QStringLiteral("policyId"), QJsonValue()}} << true;
    }

    void validation()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, tab);
        QFETCH(QJsonObject, changes);
        QFETCH(bool, valid);
        EditorHarness h;
        // The explicit optional gives the two branches a common type; nullopt and a bare NodeRef
        // have none. The model is declared after the harness so that it is destroyed first, while
        // the RestClient it was handed still exists.
        ClientEditorModel model(*h.rest, isNew ? std::nullopt : std::optional<NodeRef>(clientNode(fullRecord())), {});
        // An empty username could otherwise be what fails a tab, hiding the rule the row is about.
        if (isNew)
            model.form().username = QStringLiteral("someone");
        applyChanges(model.form(), changes);
        // validate() returns the problem as text, so an empty result means valid.
        QCOMPARE(model.validate(tab).isEmpty(), valid);
        // Nothing is sent for an invalid tab.
        QCOMPARE(model.save(tab), valid);
        // Read before the test waits for anything, so a text found here comes from validation and
        // not from the server's answer.
        QCOMPARE(model.error().isEmpty(), valid);
    }

    void editShowsRecordAndPolicyByBareId()
    {
        EditorHarness h;
        const QJsonArray policies{
            QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Standard")}},
            QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("Intraday Pro")}}};
        // Routes go in before the window exists, so its request for the policies can't meet the
        // harness's 404 for unknown paths.
        h.route({{"GET /policies/active", {200, EditorHarness::ok(policies)}}});
        const QJsonObject record =
            with(without(fullRecord(), {QStringLiteral("tradingPolicy")}), {{QStringLiteral("tradingPolicyId"), 2}});
        auto *w = new ClientEditorWindow(h.window.get(), *h.rest,
                                         clientNode(record, QStringLiteral("client-standalone-42")), {}, {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), QStringLiteral("Client Account Update"));
        // The subtitle shows the node id, not the record's number 42.
        QCOMPARE(w->subtitle(), QStringLiteral("UID: client-standalone-42"));
        QCOMPARE(w->okButton()->text(), QStringLiteral("Apply"));
        auto *combo = w->findChild<QComboBox *>(QStringLiteral("policyCombo"));
        // Two policies plus the prompt at index 0. The list arrives asynchronously, so the count
        // is polled, and the checks of the entries below depend on it being complete.
        QTRY_COMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("Select Assignment Policy..."));
        // The record's tradingPolicyId 2 selects the entry with id 2.
        QCOMPARE(combo->currentText(), QStringLiteral("Intraday Pro"));
        // Goes with updateBody(), which leaves the username out.
        QVERIFY(w->findChild<QLineEdit *>(QStringLiteral("usernameField"))->isReadOnly());
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("passwordField"))->placeholderText(),
                 QStringLiteral("Leave empty to keep current"));
        // This box and the next are the opposite of what a new form has, so they show that the
        // record was read.
        QVERIFY(!w->findChild<QCheckBox *>(QStringLiteral("depositCheck"))->isChecked());
        QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("exemptCheck"))->isChecked());
        delete w;
    }

    void newClientDefaults()
    {
        EditorHarness h;
        h.route({{"GET /policies/active", {500, EditorHarness::failed(QStringLiteral("down"))}}});
        auto *w = new ClientEditorWindow(h.window.get(), *h.rest, std::nullopt, QStringLiteral("dealer-hier-3"), {}, 0);
        w->setOpen(true);
        QCOMPARE(w->title(), QStringLiteral("Provisioning New Client"));
        QCOMPARE(w->subtitle(), QStringLiteral("Manual Provisioning"));
        QCOMPARE(w->okButton()->text(), QStringLiteral("OK"));
        // The count reaches 1 as soon as the server has the request; qWait(0) then lets pending
        // events run before the list is looked at.
        QTRY_COMPARE(h.count("GET", "/policies/active"), 1);
        QTest::qWait(0);
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("policyCombo"))->count(),
                 1); // a failed load leaves the list as it was
        // The same defaults that createBody() expects, seen here through the check boxes.
        QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("withdrawalCheck"))->isChecked());
        QVERIFY(w->findChild<QCheckBox *>(QStringLiteral("depositCheck"))->isChecked());
        QVERIFY(!w->findChild<QCheckBox *>(QStringLiteral("freezeCheck"))->isChecked());
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("passwordField"))->placeholderText(),
                 QStringLiteral("Min 6 characters"));
        delete w;
    }

    void saveFailureShowsText_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server message") << EditorHarness::failed(QStringLiteral("Email already used"))
                                        << QStringLiteral("Email already used");
        // failed() adds a message only when it has text, so this answer has none and the window
        // must use its own wording.
        QTest::newRow("no message") << EditorHarness::failed({})
                                    << QStringLiteral("Critical operational failure occurred");
    }

    void saveFailureShowsText()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shown);
        EditorHarness h;
        h.route({{"GET /policies/active", {200, EditorHarness::ok(QJsonArray())}}, {"PUT /clients/42", {400, answer}}});
        int saved = 0;
        auto *w = new ClientEditorWindow(
            h.window.get(), *h.rest, clientNode(fullRecord(), QStringLiteral("client-standalone-42")), {},
            [&] { ++saved; }, 0);
        w->setOpen(true);
        // The form is unchanged and submit() still goes ahead: having no differences doesn't stop
        // a save.
        QVERIFY(w->submit());
        // Checked before the test waits for events again, while the answer is still outstanding.
        QVERIFY(w->isOkBusy());
        auto *error = w->findChild<QLabel *>(QStringLiteral("errorLabel"));
        QTRY_COMPARE(error->text(), shown);
        QVERIFY(error->isVisible());
        QVERIFY(!w->isOkBusy());
        // A failed save keeps the window open and doesn't run the opener's callback.
        QVERIFY(w->isOpen());
        QCOMPARE(saved, 0);
        delete w;
    }

    void errorLineMovesNothing()
    {
        // The error line has its room from the start: the buttons stay under the pointer when it appears.
        EditorHarness h;
        h.route({{"GET /policies/active", {200, EditorHarness::ok(QJsonArray())}},
                 {"PUT /clients/42",
                  {400, EditorHarness::failed(QStringLiteral("Email already used by another account"))}}});
        auto *w = new ClientEditorWindow(h.window.get(), *h.rest, clientNode(fullRecord()), {}, {}, 0);
        // The spy is connected before the window opens, and the wait lets the policy list arrive
        // first. A list filled between the two measurements could shift the layout and be mistaken
        // for the error line's doing.
        QSignalSpy policies(w->model(), &ClientEditorModel::policiesChanged);
        w->setOpen(true);
        QVERIFY(policies.wait());
        // mapTo() needs h.window to be an ancestor of the widget and gives positions relative to
        // it, so where the host window sits on the screen doesn't matter.
        const auto where = [&](QWidget *widget) {
            QCoreApplication::sendPostedEvents(); // pending layouts
            return widget->mapTo(h.window.get(), QPoint(0, 0));
        };
        const QPoint ok = where(w->okButton());
        const QPoint top = where(w);
        const QPoint field = where(w->findChild<QLineEdit *>(QStringLiteral("emailField")));
        QVERIFY(w->submit());
        auto *error = w->findChild<QLabel *>(QStringLiteral("errorLabel"));
        // Waits for the label to be visible, since it is its appearing that could push the layout.
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(where(w->okButton()), ok);
        QCOMPARE(where(w), top);
        QCOMPARE(where(w->findChild<QLineEdit *>(QStringLiteral("emailField"))), field);
        delete w;
    }

    void saveUnderNumericIdThenTellsOpener()
    {
        EditorHarness h;
        h.route({{"GET /policies/active", {200, EditorHarness::ok(QJsonArray())}},
                 {"PUT /clients/42", {200, EditorHarness::ok(fullRecord())}}});
        int saved = 0;
        auto *w = new ClientEditorWindow(
            h.window.get(), *h.rest, clientNode(fullRecord(), QStringLiteral("client-standalone-42")), {},
            [&] { ++saved; }, 0);
        // QPointer turns null when the window is destroyed, so the test can watch for a deletion
        // it doesn't do itself.
        QPointer<ClientEditorWindow> guard(w);
        w->setOpen(true);
        // Switching tabs keeps the values: the password typed on Security is sent with the flag from Trading.
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("tab_security")), Qt::LeftButton);
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("passwordField")), QStringLiteral("Fresh@123"));
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("tab_trading")), Qt::LeftButton);
        // click() flips the box, and the record has tradingFrozen false, so the flag ends up true.
        w->findChild<QCheckBox *>(QStringLiteral("freezeCheck"))->click();
        QVERIFY(w->submit());
        QTRY_COMPARE(saved, 1);
        // The parentheses around the object are needed: the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(h.lastBody("PUT", "/clients/42"),
                 (QJsonObject{{QStringLiteral("password"), QStringLiteral("Fresh@123")},
                              {QStringLiteral("tradingFrozen"), true}}));
        QTRY_VERIFY(guard.isNull()); // closed and gone
    }
};

// Supplies a main() that creates the application and runs the class. The moc include below is
// needed because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstClientEditor)
#include "tst_clienteditor.moc"
