// Trading policies against the demo broker: a policy changed in the editor takes effect on the client's next order
// (the refusal's reason reaches the ticket), and assigning a client to another policy moves it there.

#include "app/policies/policiesmodel.h"
#include "app/policies/policyassignments.h"
#include "app/policies/policyeditormodel.h"
#include "app/ticket/ticketmodel.h"
#include "app/trading/tradingstore.h"
#include "net/auth/authstore.h"

#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Changes trading policies as an administrator and checks what follows for a client.
// setOptionsAllowed() loads the list, edits the Standard policy and waits for the save to be
// confirmed; clientBuysAnOption() takes a ticket from instrument search to the answer on the
// order. The first test joins them through two sessions on one broker, so what one saves shows in
// the other's next order. The second works on the editor's assignments alone and compares the
// count before and after. Each function starts its own broker process.
constexpr int kWaitMs = 20000;

/// The policy with this name, once the list has loaded.
std::optional<PolicyRecord> loadedPolicy(PoliciesModel &list, const QString &name)
{
    QSignalSpy loaded(&list, &PoliciesModel::loaded);
    list.load();
    // wait() counts only signals that arrive while it runs, so this relies on the load finishing
    // later, from the event loop. The caller gets nullopt both for a timeout and for a name that
    // is not in the list.
    if (!loaded.wait(kWaitMs))
        return std::nullopt;
    for (const PolicyRecord &p : list.policies()) {
        if (p.name == name)
            return p;
    }
    return std::nullopt;
}

} // namespace

class TestPoliciesLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

    /// Saves the Standard policy with NFO-OPT switched on or off, as the editor does.
    bool setOptionsAllowed(SignedInRun &admin, bool allowed)
    {
        PoliciesModel list(*admin.rest);
        const std::optional<PolicyRecord> standard = loadedPolicy(list, QStringLiteral("Standard"));
        if (!standard)
            return false;
        PolicyEditorModel editor(*admin.rest, list, standard, true);
        editor.setSegmentOn(QStringLiteral("NFO-OPT"), allowed);
        QSignalSpy success(&editor, &PolicyEditorModel::successChanged);
        // The checks run in order and stop at the first failure: the editor accepts the save, its
        // success text changes in time, and that text is the final one.
        return editor.save() && success.wait(kWaitMs) && editor.success() == QLatin1String("Saved!");
    }

    /// client1 tries to buy one lot of an NIFTY option through the ticket; the ticket's error text, or "" on success.
    QString clientBuysAnOption(SignedInRun &client)
    {
        TicketModel ticket(*client.rest, *client.store, *client.auth, *client.accounts, 50, 200);
        ticket.open();
        ticket.setInstrumentSearchText(QStringLiteral("NIFTY"));
        std::optional<Symbol> option;
        (void)QTest::qWaitFor(
            [&] {
                // The loop has no break, so the last matching contract in the results wins; any
                // one will do for the test. The search is polled because its results arrive after
                // the text is set.
                for (const Symbol &s : ticket.results()) {
                    if (s.exchange == QLatin1String("NFO") && s.tradingsymbol.endsWith(QLatin1String("CE")))
                        option = s;
                }
                return option.has_value();
            },
            kWaitMs);
        if (!option)
            return QStringLiteral("no option found");
        ticket.chooseInstrument(*option);
        // The order waits for a price above zero. The texts "no option found", "no price" and "no
        // answer" keep a failed preparation apart from a refusal by the broker.
        if (!QTest::qWaitFor([&] { return ticket.price() > 0; }, kWaitMs))
            return QStringLiteral("no price");
        // One lot: a lot size of 50 gives a quantity of 50, and an instrument without a lot size
        // falls back to 1.
        ticket.setQuantity(option->lotSize.value_or(1));
        QSignalSpy finished(&ticket, &TicketModel::placeFinished);
        ticket.place(QStringLiteral("BUY"));
        if (!finished.wait(kWaitMs))
            return QStringLiteral("no answer");
        return finished.first().first().toBool() ? QString() : ticket.errorText();
    }

private Q_SLOTS:
    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("100")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }

    void cleanup() { m_broker.reset(); }

    void segmentSwitchedOffRefusesTheOrder()
    {
        SignedInRun admin(*m_broker);
        QVERIFY(admin.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        QVERIFY(setOptionsAllowed(admin, false));

        SignedInRun client(*m_broker);
        QVERIFY(client.signIn(QStringLiteral("client1"), QStringLiteral("Client@123")));
        QTRY_VERIFY_WITH_TIMEOUT(!client.store->loading(), kWaitMs);
        const QString refused = clientBuysAnOption(client);
        // Both the segment and the reason must be in the text, so a message such as "no price"
        // from the helper cannot pass for a refusal.
        QVERIFY2(refused.contains(QStringLiteral("NFO-OPT")) && refused.contains(QStringLiteral("not allowed")),
                 qPrintable(refused));

        // The client stays signed in while the administrator switches the segment back on, so its
        // next order shows that no new login is needed.
        QVERIFY(setOptionsAllowed(admin, true));
        QCOMPARE(clientBuysAnOption(client), QString());
        QCOMPARE(admin.forcedLogouts() + client.forcedLogouts(), 0);
    }

    void assignmentMovesTheClient()
    {
        SignedInRun admin(*m_broker);
        QVERIFY(admin.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        PoliciesModel list(*admin.rest);
        const std::optional<PolicyRecord> cash = loadedPolicy(list, QStringLiteral("Cash Only"));
        QVERIFY(cash);
        PolicyEditorModel editor(*admin.rest, list, cash, true, nullptr, 3000, 0);
        PolicyAssignments *a = editor.assignments();
        // The count arrives some time after the editor is built, and the comparison at the end
        // needs it as its starting value.
        QTRY_VERIFY_WITH_TIMEOUT(a->assignedCount().has_value(), kWaitMs);
        const int before = *a->assignedCount();

        QSignalSpy results(a, &PolicyAssignments::resultsChanged);
        a->setQuery(QStringLiteral("client1"));
        QVERIFY(results.wait(kWaitMs));
        qint64 id = 0;
        // The search may return several clients, as "client1" is also the beginning of "client12",
        // so the exact user name decides. Without a match the id stays 0 and the next check fails.
        for (const PolicyAssignments::Client &c : a->results())
            id = c.username == QLatin1String("client1") ? c.id : id;
        QCOMPARE(id, 101);
        QSignalSpy assigned(a, &PolicyAssignments::assignedChanged);
        QVERIFY(a->assign(id));
        QVERIFY(assigned.wait(kWaitMs));
        // If the policy had 2 clients before, it must have 3 now. This holds only because the
        // client does not belong to it at the start.
        QCOMPARE(*a->assignedCount(), before + 1);
        QVERIFY(a->query().isEmpty());
        QCOMPARE(admin.forcedLogouts(), 0);
    }
};

QTEST_MAIN(TestPoliciesLive)
#include "tst_policies.moc"
