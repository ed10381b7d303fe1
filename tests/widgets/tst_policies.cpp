// The policy views offscreen, hosted in a window as the bottom panel hosts them, against a scripted server: the
// Client Policies list and footer, the editor's tabs, sections and controls, saving with its refill, deleting, a
// user who may only read, and the margins mode of the Dealer Configuration view.

#include "admin/policies/clientpoliciesview.h"
#include "admin/policies/policieslistwidget.h"
#include "admin/policies/policyeditorwindow.h"
#include "admin/policies/policysegmentspage.h"
#include "admin/roles/dealerconfigurationview.h"
#include "app/policies/policiesmodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/choicecard.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggleswitch.h"

#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// Record 7 names two codes in allowedSegments but has three entries in segmentMargins, so the
// tests' "3 Segments" and "3 Segs" tell which field is counted. Record 8 is the contrast:
// inactive, charged by percentage and without a CRYPTO margin, which yields the dash in the
// margins list.
const char *kPolicies = R"([
  {"id":7,"name":"Standard","brokerageType":"FLAT","brokerageValue":20,"maxOrderValue":5000000,
   "allowedSegments":"NSE,NFO-FUT","intradayAllowed":true,"positionalAllowed":true,"active":true,
   "segmentMargins":{"NSE":2,"NFO-FUT":5,"CRYPTO":3},"intradaySegmentMargins":{"NSE":5},"minHoldTimeSeconds":0},
  {"id":8,"name":"Legacy","brokerageType":"PERCENT","brokerageValue":0.03,"allowedSegments":"NSE",
   "intradayAllowed":true,"positionalAllowed":false,"active":false,"segmentMargins":{"NSE":1}}])";

// Codes of a user who may edit. readOnlyUser signs in with POLICY_READ alone and expects the
// create, save and delete controls to be gone.
const QStringList kManager{QStringLiteral("POLICY_READ"), QStringLiteral("POLICY_MANAGE")};

} // namespace

// Each test starts with a new scripted server and an empty window from init(), signs in, builds
// one view inside that window and drives it through its child widgets, found by object name.
// Results are read from three places: the widgets, the form model behind the editor, and the
// requests the server recorded. Answers can be replaced in the middle of a test, which is how a
// reload is made to differ from the first load.
class TestPolicyViews : public QObject
{
    Q_OBJECT
    std::unique_ptr<ScriptedRun<>> f;
    // Parent of the view under test, so it also owns it. The view is built on f's rest and auth
    // objects and therefore has to be destroyed before f.
    std::unique_ptr<QWidget> m_window;

    // Shows the view at the full size of the window. The isVisible() checks in the tests depend on
    // this, because a Qt widget counts as visible only when its ancestors are shown too. Returns
    // false if the window does not become active in time.
    bool host(QWidget *view)
    {
        view->setGeometry(m_window->rect());
        m_window->show();
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }
    // Returns null on any failed step, and callers check the result with QVERIFY. That macro can't
    // be used in here, since on failure it executes a plain return, which doesn't compile in a
    // function with a return value.
    ClientPoliciesView *openClientView(const QStringList &codes = kManager)
    {
        // Signing in comes first, so the permission codes are in place when the view is
        // constructed and decides which controls to build.
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), codes))
            return nullptr;
        auto *view = new ClientPoliciesView(*f->rest, *f->auth, m_window.get(), 0, 200, 0);
        // The wait runs the event loop for up to 10 seconds, until the first load has ended. Tests
        // can then read rows without waiting again.
        if (!host(view) || !QTest::qWaitFor([view] { return !view->policies()->loading(); }, 10000))
            return nullptr;
        return view;
    }
    // Counts by method as well as path, because one path serves several calls: /policies/7 takes
    // both the PUT of a save and the DELETE.
    int requests(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const LoopbackRequest &r : f->requestsTo(path))
            n += r.method == method ? 1 : 0;
        return n;
    }
    // Searches the whole tree below the window, so it serves both views. It gives null when no
    // child has that type and name, which readOnlyUser uses to show that a button was never built.
    template <typename T>
    T *find(const QString &name) const
    {
        return m_window->findChild<T *>(name);
    }
    // Picks a section by the start of its label, since a label can carry a count, as in
    // "Assignments (3)". A failed check returns from this helper only; the calling test runs on.
    void chooseSection(PolicyEditorWindow *w, const QString &label)
    {
        const QList<QListWidgetItem *> items =
            find<QListWidget>(QStringLiteral("sectionList"))->findItems(label, Qt::MatchStartsWith);
        QVERIFY(!items.isEmpty());
        find<QListWidget>(QStringLiteral("sectionList"))->setCurrentItem(items.first());
        // The row of the list is used as an index into sections() for the editor's variant, so
        // both must keep the same order.
        QCOMPARE(w->section(),
                 w->sections(w->variant()).at(find<QListWidget>(QStringLiteral("sectionList"))->row(items.first())).id);
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        f = std::make_unique<ScriptedRun<>>();
        // The answers are scripted before any view exists, because a view starts loading when it
        // is opened. The three client ids become the "(3)" on the Assignments section, and the
        // four exchanges become the segment codes.
        f->answer("/policies", kPolicies);
        f->answer("/market/exchanges", R"(["NSE","NFO","MCX","CRYPTO"])");
        f->answer("/policies/7/clients", R"([{"id":101},{"id":102},{"id":103}])");
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 720);
    }

    void cleanup()
    {
        // The window goes first: it takes the view with it while the rest and auth objects the
        // view refers to are still alive.
        m_window.reset();
        f.reset();
    }

    void listAndFooter()
    {
        ClientPoliciesView *view = openClientView();
        QVERIFY(view);
        KitTableModel *rows = view->list()->tableModel();
        // Checks the model's contract on each change as long as it lives, so the filtering below
        // is covered too. A violation fails the test.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(view->frame()->title(), QStringLiteral("Client Policies"));
        QCOMPARE(view->frame()->searchField()->placeholderText(), QStringLiteral("Search policies..."));
        QCOMPARE(rows->dataRowCount(), 2);
        // Columns 1 to 3 hold the name in capitals, the segment count and the brokerage. FLAT 20
        // is written with a rupee sign, PERCENT 0.03 with a percent sign.
        const QStringList texts{rows->rowById("7")->cells.at(1).text, rows->rowById("7")->cells.at(2).text,
                                rows->rowById("7")->cells.at(3).text, rows->rowById("8")->cells.at(3).text};
        QCOMPARE(texts, (QStringList{"STANDARD", "3 Segments", "₹20", "0.03%"}));
        QCOMPARE(view->footerLabel()->text(), QStringLiteral("Total Policies: 2"));
        QVERIFY(find<QPushButton>(QStringLiteral("newPolicyButton")));

        // "leg" has to find "Legacy" regardless of case. The footer goes on counting both policies
        // and appends the number of rows left, here 1.
        view->frame()->searchField()->setText(QStringLiteral("leg"));
        QCOMPARE(rows->dataRowCount(), 1);
        QCOMPARE(view->footerLabel()->text(), QStringLiteral("Total Policies: 2   Filtered: 1"));
        view->frame()->searchField()->setText(QStringLiteral("zzz"));
        QCOMPARE(view->list()->stateText(), QStringLiteral("NO POLICIES FOUND"));
        QVERIFY(view->list()->createFirstLink()->isVisible());
        // The link shown with an empty result opens the editor on a new record, even though the
        // list is empty only because of the filter.
        view->list()->createFirstLink()->click();
        QVERIFY(view->editor() && view->editor()->model()->isNew());
        QCOMPARE(view->editor()->title(), QStringLiteral("New Policy"));
        QCOMPARE(view->editor()->subtitle(), QStringLiteral("Client Policy Configuration"));
    }

    void editorControls()
    {
        ClientPoliciesView *view = openClientView();
        QVERIFY(view);
        find<QPushButton>(QStringLiteral("edit_7"))->click();
        PolicyEditorWindow *w = view->editor();
        QVERIFY(w && w->isOpen());
        QCOMPARE(w->activeTab(), QStringLiteral("config"));
        QCOMPARE(w->subtitle(), QStringLiteral("● ACTIVE"));
        QCOMPARE(find<KitButton>(QStringLiteral("toggleActiveButton"))->text(), QStringLiteral("Deactivate"));
        // The count comes from a separate request for the clients of policy 7, so the label is
        // polled until the answer is in.
        QTRY_VERIFY(find<QListWidget>(QStringLiteral("sectionList"))->item(7)->text() ==
                    QStringLiteral("Assignments (3)"));
        w->setActiveTab(QStringLiteral("settings"));

        // Risk controls: presets light up and the tag follows typed seconds.
        chooseSection(w, QStringLiteral("Risk Controls"));
        find<QPushButton>(QStringLiteral("holdPreset_60"))->click();
        QCOMPARE(find<QLabel>(QStringLiteral("holdTimeTag"))->text(), QStringLiteral("1m"));
        QVERIFY(find<QPushButton>(QStringLiteral("holdPreset_60"))->isChecked());
        find<QPushButton>(QStringLiteral("holdPreset_60"))->click(); // the lit preset stays lit
        QVERIFY(find<QPushButton>(QStringLiteral("holdPreset_60"))->isChecked());
        auto *hold = find<QLineEdit>(QStringLiteral("holdTimeField"));
        // Selecting the text first makes the typed digits replace the 60 left by the preset. 905
        // seconds are 15 x 60 + 5, hence "15m 5s", and as 905 is not 60 that preset goes dark.
        hold->selectAll();
        QTest::keyClicks(hold, QStringLiteral("905"));
        QCOMPARE(find<QLabel>(QStringLiteral("holdTimeTag"))->text(), QStringLiteral("15m 5s"));
        QVERIFY(!find<QPushButton>(QStringLiteral("holdPreset_60"))->isChecked());
        find<ChoiceCard>(QStringLiteral("balanceBasedCard"))->click();
        QCOMPARE(find<QLabel>(QStringLiteral("deductionTag"))->text(), QStringLiteral("BALANCE BASED"));

        // Brokerage: a percentage shows the per-crore estimate.
        chooseSection(w, QStringLiteral("Brokerage"));
        find<QPushButton>(QStringLiteral("percentChoice"))->click();
        auto *rate = find<QLineEdit>(QStringLiteral("rateField"));
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("0.03"));
        // One crore is 10,000,000, and 0.03% of it is 3,000.
        QCOMPARE(find<QLabel>(QStringLiteral("perCroreEstimate"))->text(), QStringLiteral("₹3,000"));

        // Segments come from the exchange list; switches append in the order they are switched on.
        chooseSection(w, QStringLiteral("Segments"));
        auto *segments = static_cast<PolicySegmentsPage *>(w->page(QStringLiteral("segments")));
        // NSE and CRYPTO give one code each, NFO and MCX a -FUT and an -OPT code each: four
        // exchanges, six codes.
        QCOMPARE(segments->codes(), (QStringList{"NSE", "NFO-FUT", "NFO-OPT", "MCX-FUT", "MCX-OPT", "CRYPTO"}));
        // The form starts with "NSE,NFO-FUT". Switching NSE off leaves "NFO-FUT", MCX-FUT is
        // appended, and NSE switched on again goes to the end instead of its old place. Its margin
        // of 2 survives being switched off.
        find<ToggleSwitch>(QStringLiteral("segmentSwitch_NSE"))->click();
        find<ToggleSwitch>(QStringLiteral("segmentSwitch_MCX-FUT"))->click();
        find<ToggleSwitch>(QStringLiteral("segmentSwitch_NSE"))->click();
        QCOMPARE(w->model()->form().allowedSegments, QStringLiteral("NFO-FUT,MCX-FUT,NSE"));
        QCOMPARE(find<QLineEdit>(QStringLiteral("segmentNrml_NSE"))->text(), QStringLiteral("2")); // kept
        find<QLineEdit>(QStringLiteral("segmentNrml_NSE"))->clear();
        // QLineEdit emits textEdited only for edits by the user, not for clear(), so the signal is
        // sent by hand. Without the NSE margin, NFO-FUT and CRYPTO remain: a count of 2.
        Q_EMIT find<QLineEdit>(QStringLiteral("segmentNrml_NSE"))->textEdited(QString());
        QCOMPARE(w->model()->form().segmentCount(), 2);

        // The chosen section outlives the editor while the view lives.
        w->setOpen(false);
        // The editor goes away through the event loop, so wait for that before opening another.
        // The new one remembers the section but starts on the config tab again.
        QTRY_VERIFY(!view->editor());
        find<QPushButton>(QStringLiteral("edit_8"))->click();
        QCOMPARE(view->editor()->section(), QStringLiteral("segments"));
        QCOMPARE(view->editor()->activeTab(), QStringLiteral("config"));
    }

    void saveRefillsAndDelete()
    {
        ClientPoliciesView *view = openClientView();
        QVERIFY(view);
        view->openEditor(7);
        // A QPointer, because the editor is destroyed during this test: it turns null by itself,
        // which the end of the test waits for.
        QPointer<PolicyEditorWindow> w = view->editor();
        auto *name = find<QLineEdit>(QStringLiteral("policyNameField"));
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Standard Plus"));
        QCOMPARE(w->title(), QStringLiteral("Standard Plus"));
        // The record for the reload has no brokerage fields. The value in the form can thus change
        // from 20 to "0" only if the form is filled again from the server's record, and not if it
        // keeps what it had.
        f->answer("/policies", R"([{"id":7,"name":"Standard Plus","active":true}])");
        f->answer("/policies/7", QJsonValue()); // PUT and DELETE
        QVERIFY(w->submit());
        // Read straight after submit(), before the event loop can deliver the reply that ends this
        // state.
        QCOMPARE(w->okButton()->text(), QStringLiteral("SAVING..."));
        auto *message = find<QLabel>(QStringLiteral("policyMessage"));
        QTRY_COMPARE(message->text(), QStringLiteral("Saved!"));
        QCOMPARE(requests("PUT", "/policies/7"), 1);
        QCOMPARE(f->lastBody("/policies/7").value(QStringLiteral("name")).toString(), QStringLiteral("Standard Plus"));
        QTRY_COMPARE(w->model()->form().brokerageValue, QStringLiteral("0")); // refilled from the reloaded record
        QTRY_VERIFY(!message->isVisible());                                   // "Saved!" leaves after its time

        find<QPushButton>(QStringLiteral("deletePolicyButton"))->click();
        DialogWindow *confirm = view->deleteDialog();
        QVERIFY(confirm && confirm->isOpen());
        QCOMPARE(confirm->title(), QStringLiteral("Delete Policy"));
        QCOMPARE(confirm->okButton()->text(), QStringLiteral("CONFIRM"));
        QCOMPARE(qobject_cast<QLabel *>(confirm->content())->text(),
                 QStringLiteral("Delete \"Standard Plus\"? All linked clients will be unassigned. This cannot be "
                                "undone."));
        QVERIFY(confirm->submit());
        QTRY_VERIFY(w.isNull());
        QCOMPARE(requests("DELETE", "/policies/7"), 1);
    }

    void readOnlyUser()
    {
        ClientPoliciesView *view = openClientView({QStringLiteral("POLICY_READ")});
        QVERIFY(view);
        QVERIFY(!find<QPushButton>(QStringLiteral("newPolicyButton")));
        // An empty id asks for a new policy; without POLICY_MANAGE no editor may appear.
        view->openEditor(std::nullopt); // nothing to create with
        QVERIFY(!view->editor());
        view->openEditor(7);
        PolicyEditorWindow *w = view->editor();
        QVERIFY(!w->okButton()->isVisible());
        QVERIFY(!find<KitButton>(QStringLiteral("deletePolicyButton")));
        // Either layer may refuse: submit() returning false is enough, otherwise the model's
        // save() must return false. In both cases the message label has to be visible.
        QVERIFY(!w->submit() || !w->model()->save());
        QVERIFY(find<QLabel>(QStringLiteral("policyMessage"))->isVisible());
        // Gives a request sent by mistake time to arrive. Counting at once could find zero simply
        // because it was still on its way.
        QTest::qWait(50);
        QCOMPARE(requests("PUT", "/policies/7"), 0);
    }

    void marginsMode()
    {
        QVERIFY(f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), kManager));
        f->answer("/roles", "[]");
        f->answer("/roles/permissions", "[]");
        auto *view = new DealerConfigurationView(*f->rest, *f->auth, m_window.get(), 20, 0);
        QVERIFY(host(view));
        QCOMPARE(requests("GET", "/policies"), 0); // only entering the mode loads them
        find<QToolButton>(QStringLiteral("marginsMode"))->click();
        PoliciesListWidget *list = view->policiesList();
        QAbstractItemModelTester tester(list->tableModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(list->tableModel()->dataRowCount(), 2);
        const KitTableModel *rows = list->tableModel();
        // Column 3 shows the CRYPTO entry of segmentMargins: 3 for policy 7, and a dash for policy
        // 8, which has none.
        QCOMPARE(rows->columns().at(3).title, QStringLiteral("Crypto"));
        QCOMPARE(rows->rowById("7")->cells.at(2).text, QStringLiteral("3 Segs"));
        QCOMPARE(rows->rowById("7")->cells.at(3).text, QStringLiteral("₿ 3×"));
        QCOMPARE(rows->rowById("8")->cells.at(3).text, QStringLiteral("—"));
        QCOMPARE(find<QLabel>(QStringLiteral("totalLabel"))->text(), QStringLiteral("Total Policies: 2"));
        QVERIFY(find<QLabel>(QStringLiteral("marginsNote"))->text().contains(QStringLiteral("<b>CRYPTO</b>")));

        view->openPolicyEditor(7);
        PolicyEditorWindow *w = view->policyEditor();
        // The same editor class in its margins variant: it opens on the settings tab at Brokerage
        // and offers four sections.
        QCOMPARE(w->activeTab(), QStringLiteral("settings"));
        QCOMPARE(w->section(), QStringLiteral("brokerage"));
        QCOMPARE(w->subtitle(), QStringLiteral("Margin & Trading Policy Configuration"));
        QCOMPARE(find<QListWidget>(QStringLiteral("sectionList"))->count(), 4);
        chooseSection(w, QStringLiteral("Segments"));
        auto *segments = static_cast<PolicySegmentsPage *>(w->page(QStringLiteral("segments")));
        // Ten codes here, against six in the client editor with the same scripted exchange list.
        QCOMPARE(segments->codes().size(), 10);
        QCOMPARE(segments->codes().last(), QStringLiteral("CRYPTO"));
        w->setOpen(false);
        QTRY_VERIFY(!view->policyEditor());

        view->openPolicyEditor(8); // the last tab and section again
        w = view->policyEditor();
        QCOMPARE(w->section(), QStringLiteral("segments"));
        w->setActiveTab(QStringLiteral("config"));
        // The test emits tabChanged itself after each switch. Going to config and back must move
        // the section from the remembered "segments" to "brokerage".
        Q_EMIT w->tabChanged(QStringLiteral("config"));
        w->setActiveTab(QStringLiteral("settings"));
        Q_EMIT w->tabChanged(QStringLiteral("settings")); // Configuration always opens on Brokerage
        QCOMPARE(w->section(), QStringLiteral("brokerage"));

        // The fields the margins editor does not show go back as they were.
        QVERIFY(w->submit());
        QTRY_COMPARE(requests("PUT", "/policies/8"), 1);
        // Policy 8 was loaded as PERCENT, inactive, with an NSE margin of 1. The body must return
        // these values with their JSON types, so active is a boolean and the margin a number, not
        // text.
        const QJsonObject body = f->lastBody("/policies/8");
        QCOMPARE(body.value(QStringLiteral("brokerageType")).toString(), QStringLiteral("PERCENT"));
        QCOMPARE(body.value(QStringLiteral("active")), QJsonValue(false));
        QCOMPARE(body.value(QStringLiteral("segmentMargins")).toObject().value(QStringLiteral("NSE")), QJsonValue(1));
    }
};

// Supplies main() with a QApplication and runs the private slots. The .moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPolicyViews)
#include "tst_policies.moc"
