// The approval queues' logic against a scripted server: the transaction record and its requester, the rows, the
// footer and the copy text, the list kept current by loads and wallet messages (handed to the model directly: the
// scripted live channel never connects), and the approve or reject decision with its dialog state.

#include "app/table/kittablemodel.h"
#include "app/wallet/walletqueuemodel.h"
#include "model/format.h"

#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QUrlQuery>

namespace {

// The two rows differ on purpose. Row 41 has a clientId, a top-level name and a numeric amount;
// row 42 has no clientId, a name nested under user and its amount as a string. The tests lean on
// these differences, and the footer total on both amounts, so changing a value here means changing
// several expectations.
const char *kWithdrawals = R"([
    {"id":41,"clientId":104,"clientUsername":"client4","amount":1250.5,"withdrawalMethod":"UPI",
     "withdrawalDetails":"client4@okaxis","referenceId":"","status":"PENDING","createdAt":"2025-12-01T14:05:00"},
    {"id":42,"user":{"username":"client9"},"amount":"15000","withdrawalMethod":"BANK",
     "withdrawalDetails":"HDFC 50100098765432 IFSC HDFC0000123","referenceId":"WD-42","status":"PENDING",
     "description":"Withdrawal request via BANK","adminComment":"Checked by ops","createdAt":"2025-12-02T09:00:00"}
])";

// Row 51 is complete. Row 52 lacks a referenceId, nests its name under client, has an amount with
// four decimals and a date that can't be parsed, which gives the fallback checks their input.
const char *kDeposits = R"([
    {"id":51,"clientId":102,"clientUsername":"client2","amount":25000,"referenceId":"UTR4456120987",
     "status":"PENDING","createdAt":"2025-12-01T11:20:00"},
    {"id":52,"clientId":131,"client":{"username":"श्रीनिवास"},"amount":0.1255,"status":"PENDING",
     "createdAt":"not a date"}
])";

// The default rights for open(). With FINANCE_READ alone the model offers no decisions, as
// aWatcherGetsNoDecisions() checks.
const QStringList kManage{QStringLiteral("FINANCE_READ"), QStringLiteral("FINANCE_MANAGE")};

} // namespace

// Each test starts from init(), which scripts both pending lists, then calls open() to sign in,
// build a model of one kind and wait out its first load. From there the test drives the model
// directly and checks either its getters or the requests the server recorded. Answers scripted
// after open() apply to later requests, so a test can let the first load succeed and then make the
// next one slow or failing.
class TestWallet : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    // Declared after f because the model is built on objects f owns: members are destroyed in
    // reverse order, so the model goes first.
    std::unique_ptr<WalletQueueModel> m_model;

    // Returns false when sign-in fails or the first load takes over ten seconds. True means that
    // loading has ended, not that it succeeded, so tests still check the rows. After it, the
    // server has one list request on record, the base for later counts.
    bool open(WalletQueueModel::Kind kind, const QStringList &codes = kManage)
    {
        if (!f->signIn(QStringLiteral("ROLE_MANAGER"), 2, QStringLiteral("manager1"), codes))
            return false;
        m_model = std::make_unique<WalletQueueModel>(*f->rest, *f->live, *f->auth, kind);
        // Attached before open(), so the row changes of the first load are checked too. In QtTest
        // mode an inconsistent model signal fails the running test. The model is the parent, so
        // the tester goes away with it.
        new QAbstractItemModelTester(m_model->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_model.get());
        m_model->open();
        // The wait ends as soon as loading() is false, so it counts on open() having raised that
        // flag before it returns.
        return QTest::qWaitFor([this] { return !m_model->loading(); }, 10000);
    }
    QString cell(int row, int column) const { return m_model->table()->index(row, column).data().toString(); }
    // Counts every request to the path since init(), including the one made by open(); a single
    // reload therefore shows as 2.
    int loads(const QByteArray &path) const { return int(f->requestsTo(path).size()); }
    /// The decoded query parameter of the last request to `path`.
    QString lastQueryValue(const QByteArray &path, const QString &name) const
    {
        const QList<LoopbackRequest> list = f->requestsTo(path);
        // The marker keeps "no request was sent" apart from "sent without this parameter", which
        // gives an empty string.
        if (list.isEmpty())
            return QStringLiteral("<none>");
        // Full decoding turns %26 back into & and so on, so tests can compare with the text as
        // typed.
        return QUrlQuery(QString::fromUtf8(list.last().query())).queryItemValue(name, QUrl::FullyDecoded);
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so request counts start at zero and an
    // answer changed by one test doesn't reach the next.
    void init()
    {
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/wallet/withdrawals/pending", kWithdrawals);
        f->answer("/wallet/deposits/pending", kDeposits);
    }
    void cleanup()
    {
        // The model must go before f, whose REST client, live channel and sign-in state it was
        // given by reference.
        m_model.reset();
        f.reset();
    }

    void requesterFallsBack_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("requester");
        QTest::newRow("clientUsername first")
            << QByteArray(R"({"id":1,"clientUsername":"a","client":{"username":"b"},"user":{"username":"c"}})") << "a";
        QTest::newRow("then the nested client")
            << QByteArray(R"({"id":1,"client":{"username":"b"},"user":{"username":"c"}})") << "b";
        // The client object is present but has no username, so the search must go on to user
        // instead of stopping at the first object found.
        QTest::newRow("then the nested user") << QByteArray(R"({"id":1,"client":{},"user":{"username":"c"}})") << "c";
        // An empty string, a null object and a null name all count as missing. What remains is the
        // id, shown as #7.
        QTest::newRow("empty and null names skipped")
            << QByteArray(R"({"id":7,"clientUsername":"","client":null,"user":{"username":null}})") << "#7";
        // The id arrives as a string here and must still be read as a number.
        QTest::newRow("nothing: the id") << QByteArray(R"({"id":"93"})") << "#93";
    }
    void requesterFallsBack()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, requester);
        const WalletTransaction t = WalletTransaction::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(t.requester(), requester);
    }

    void amountsKeepAtMostThreeDecimals_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // Trailing zeros are dropped: 1250.5 gives 1,250.5 and not 1,250.500.
        QTest::newRow("one decimal") << 1250.5 << QStringLiteral("₹1,250.5");
        // Digits are grouped the Indian way, three and then twos: 1500000 becomes 15,00,000.
        QTest::newRow("whole") << 1500000.0 << QStringLiteral("₹15,00,000");
        QTest::newRow("rounded to three") << 0.1255 << QStringLiteral("₹0.126");
        QTest::newRow("zero") << 0.0 << QStringLiteral("₹0");
    }
    void amountsKeepAtMostThreeDecimals()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(WalletQueueModel::amountText(amount), text);
    }

    void withdrawalRowsAndFooter()
    {
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        QCOMPARE(m_model->columnTitles(),
                 (QStringList{"#", "User", "Amount", "Method", "Withdrawal Details", "Date", "Actions"}));
        QCOMPARE(m_model->table()->dataRowCount(), 2);
        // Row ids are the transaction ids as text, which is why rowOf() is later called with "42".
        QCOMPARE(m_model->table()->rowId(0), QStringLiteral("41")); // the order received
        // The number column counts positions from 1 and is unrelated to the id: id 41 shows as 1.
        QCOMPARE(cell(0, WalletQueueModel::NumberColumn), QStringLiteral("1"));
        QCOMPARE(cell(0, WalletQueueModel::UserColumn), QStringLiteral("client4"));
        QCOMPARE(cell(1, WalletQueueModel::UserColumn), QStringLiteral("client9"));
        QCOMPARE(cell(0, WalletQueueModel::AmountColumn), QStringLiteral("₹1,250.5"));
        // The tone is stored as an int under its own role, so it is cast back before comparing.
        // Money going out takes the loss tone.
        QCOMPARE(
            KitTone(m_model->table()->index(0, WalletQueueModel::AmountColumn).data(KitTableModel::ToneRole).toInt()),
            KitTone::Loss);
        // The fourth column depends on the kind: the method for withdrawals, the reference ID for
        // deposits. The date stays sixth in both layouts.
        QCOMPARE(cell(0, WalletQueueModel::FourthColumn), QStringLiteral("UPI"));
        QCOMPARE(cell(0, WalletQueueModel::DateColumn), QStringLiteral("01-Dec-2025, 14:05"));
        QCOMPARE(m_model->countText(), QStringLiteral("2 pending requests"));
        // 1250.5 + 15000 = 16250.5. The second amount came as a string, so the total is right only
        // if it was converted.
        QCOMPARE(m_model->totalText(), QStringLiteral("Total outflow: ₹16,250.5"));
    }

    void depositRowsAndFooter()
    {
        QVERIFY(open(WalletQueueModel::Kind::Deposits));
        QCOMPARE(m_model->columnTitles(),
                 (QStringList{"#", "User", "Amount", "Reference ID", "Status", "Date", "Actions"}));
        // Deposits carry a plus sign in the amount cell, withdrawals no sign; the footer total has
        // none for either kind.
        QCOMPARE(cell(0, WalletQueueModel::AmountColumn), QStringLiteral("+₹25,000"));
        QCOMPARE(cell(1, WalletQueueModel::UserColumn), QStringLiteral("श्रीनिवास"));
        // Row 52 has no referenceId. The table shows N/A, while the copy text uses a dash for an
        // empty one.
        QCOMPARE(cell(1, WalletQueueModel::FourthColumn), QStringLiteral("N/A"));
        QCOMPARE(cell(1, WalletQueueModel::DateColumn), QStringLiteral("not a date")); // shown as received
        QCOMPARE(m_model->countText(), QStringLiteral("2 pending audits"));
        // 25000 + 0.1255 = 25000.1255, shown with three decimals as 25,000.126.
        QCOMPARE(m_model->totalText(), QStringLiteral("Total inflow: ₹25,000.126"));
        // The text depends on the kind and can be read while rows are present.
        QCOMPARE(m_model->emptyText(), QStringLiteral("All deposits have been audited"));
    }

    void aWatcherGetsNoDecisions()
    {
        QVERIFY(open(WalletQueueModel::Kind::Deposits, {QStringLiteral("FINANCE_READ")}));
        QVERIFY(!m_model->canDecide());
        QVERIFY(!m_model->hasActions());
        QVERIFY(!m_model->columnTitles().contains(QStringLiteral("Actions")));
        // Id 51 is in the loaded list, so the refusal comes from the missing right and not from an
        // unknown id.
        QVERIFY(!m_model->openDecision(51, true));
        QVERIFY(!m_model->sendDecision());
        // Gives a wrongly sent request time to reach the server; without the pause the empty check
        // could pass too early.
        QTest::qWait(50);
        QVERIFY(f->requestsTo("/wallet/transactions/51/approve").isEmpty());
    }

    void theCopyTextLinesUp()
    {
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        // Labels are padded to nine characters so that all values start in the same column;
        // "Details: " is the longest. The empty referenceId of row 41 becomes a dash.
        QCOMPARE(m_model->copyText(41),
                 QStringLiteral("Withdrawal Request #41\n"
                                "User:    client4\n"
                                "Amount:  ₹1,250.5\n"
                                "Method:  UPI\n"
                                "Details: client4@okaxis\n"
                                "Date:    01-Dec-2025, 14:05\n"
                                "Ref ID:  —\n"
                                "Status:  PENDING"));
        QSignalSpy changed(m_model.get(), &WalletQueueModel::changed);
        m_model->markCopied(41);
        QCOMPARE(m_model->copiedId(), std::optional<qint64>(41));
        // The copied mark clears itself after kCopiedMs. The extra second is slack for a slow
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->copiedId(), WalletQueueModel::kCopiedMs + 1000);
    }

    void oneRowExpandsAtATime()
    {
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        m_model->toggleExpanded(42);
        QCOMPARE(m_model->table()->rowCount(), 3);
        // The detail row sits directly below its owner: 42 is at index 1, so its detail is at 2.
        // Looking the row up by id keeps this right when another row is expanded above it.
        const int detail = m_model->table()->rowOf(QStringLiteral("42")) + 1;
        QCOMPARE(m_model->table()->rowKind(detail), KitTableModel::RowKind::SubRow);
        // The whole detail text is one string on column 0. Description and admin note appear
        // because row 42 has them.
        QCOMPARE(
            m_model->table()->index(detail, 0).data(KitTableModel::SpanTextRole).toString(),
            QStringLiteral("Full Details: HDFC 50100098765432 IFSC HDFC0000123   Ref ID: WD-42   "
                           "Description: Withdrawal request via BANK   Status: PENDING   Admin Note: Checked by ops"));
        m_model->toggleExpanded(41); // the other row closes
        QCOMPARE(m_model->expandedId(), std::optional<qint64>(41));
        // Still three rows: the detail of 42 went away as the one of 41 was added.
        QCOMPARE(m_model->table()->rowCount(), 3);
        QVERIFY(m_model->table()
                    ->index(m_model->table()->rowOf(QStringLiteral("41")) + 1, 0)
                    .data(KitTableModel::SpanTextRole)
                    .toString()
                    .endsWith(QStringLiteral("Status: PENDING"))); // no admin note
        m_model->toggleExpanded(41);
        QVERIFY(!m_model->expandedId());
        QCOMPARE(m_model->table()->rowCount(), 2);
    }

    void doubleClickChoosesOnlyAKnownClient()
    {
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        QSignalSpy chosen(m_model.get(), &WalletQueueModel::clientChosen);
        // Row 42 has a name but no client id, so there is nobody to open and no signal is sent.
        m_model->activate(42); // no clientId
        QCOMPARE(chosen.size(), 0);
        m_model->activate(41);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toLongLong(), 104);
        QCOMPARE(chosen.first().at(1).toString(), QStringLiteral("client4"));
    }

    void walletMessagesReloadAndTheLastAnswerWins()
    {
        QVERIFY(open(WalletQueueModel::Kind::Deposits));
        // A slow answer still under way when a wallet message starts a faster load: the faster, later one wins.
        f->answer("/wallet/deposits/pending", R"([{"id":60,"clientUsername":"old","amount":1}])", 200, 400);
        m_model->load();
        // Waits until the slow request has reached the server before the answer is changed;
        // otherwise both loads could receive the fast one.
        QTRY_COMPARE(loads("/wallet/deposits/pending"), 2);
        f->answer("/wallet/deposits/pending", R"([{"id":61,"clientUsername":"new","amount":2}])");
        m_model->walletUpdated();
        QTRY_COMPARE(loads("/wallet/deposits/pending"), 3);
        QTRY_VERIFY(!m_model->loading());
        // Outlasts the 400 ms delay of the slow answer. If the model still applied it, the list
        // would fall back to id 60.
        QTest::qWait(600);
        QCOMPARE(m_model->transactions().size(), 1);
        QCOMPARE(m_model->transactions().first().id, 61);
    }

    void aFailedLoadKeepsTheList()
    {
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        f->answerRaw("/wallet/withdrawals/pending", R"({"success":false,"message":"Backend busy"})", 500);
        m_model->load();
        QTRY_VERIFY(!m_model->loading());
        // Both rows from the first load are still there; a failed reload must not look like an
        // empty queue.
        QCOMPARE(m_model->transactions().size(), 2);
    }

    void reopeningLeavesOneListener()
    {
        QVERIFY(f->signIn(QStringLiteral("ROLE_MANAGER"), 2, QStringLiteral("manager1"), kManage));
        // Adds the subscriptions still queued to those already registered, so the count holds
        // whichever state a listener is in.
        const auto listeners = [this] {
            return f->live->queuedCount() + f->live->listenerCount(WalletQueueModel::topic());
        };
        for (int i = 0; i < 3; ++i) {
            // The model is destroyed at the end of each pass and must take its listener with it,
            // or the second pass would count 2.
            WalletQueueModel model(*f->rest, *f->live, *f->auth, WalletQueueModel::Kind::Withdrawals);
            model.open();
            model.open(); // a second open adds nothing
            QCOMPARE(listeners(), 1);
        }
        QCOMPARE(listeners(), 0);
        WalletQueueModel model(*f->rest, *f->live, *f->auth, WalletQueueModel::Kind::Deposits);
        model.open();
        QCOMPARE(listeners(), 1);
        // close() must remove the listener while the model lives on, without waiting for its
        // destructor.
        model.close();
        QCOMPARE(listeners(), 0);
    }

    void approveSendsTheType_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("type");
        QTest::newRow("withdrawal") << int(WalletQueueModel::Kind::Withdrawals) << qint64(41) << "WITHDRAWAL";
        QTest::newRow("deposit") << int(WalletQueueModel::Kind::Deposits) << qint64(51) << "DEPOSIT";
    }
    void approveSendsTheType()
    {
        QFETCH(int, kind);
        QFETCH(qint64, id);
        QFETCH(QString, type);
        QVERIFY(open(WalletQueueModel::Kind(kind)));
        const QByteArray path = QStringLiteral("/wallet/transactions/%1/approve").arg(id).toUtf8();
        f->answer(path, QJsonObject{{"id", double(id)}, {"status", "APPROVED"}});
        const QByteArray list =
            kind == int(WalletQueueModel::Kind::Deposits) ? "/wallet/deposits/pending" : "/wallet/withdrawals/pending";
        // The spy is created before the decision is sent so that it can't miss the signal.
        QSignalSpy closed(m_model.get(), &WalletQueueModel::decisionClosed);
        QVERIFY(m_model->openDecision(id, true));
        QVERIFY(m_model->sendDecision());
        // Checked without returning to the event loop: the id is marked as being sent as soon as
        // sendDecision() returns, and stays so until the answer is handled.
        QCOMPARE(m_model->sendingId(), std::optional<qint64>(id));
        QVERIFY(!m_model->sendDecision()); // one at a time
        // Row 0 is the decided transaction for both kinds, 41 or 51, and is muted while its
        // request is under way.
        QCOMPARE(m_model->table()->index(0, 0).data(KitTableModel::RowStyleRole).toInt(), int(KitRowStyle::Muted));
        QTRY_COMPARE(closed.size(), 1);
        // Exactly one request also shows that the refused second sendDecision() sent nothing.
        QCOMPARE(f->requestsTo(path).size(), 1);
        QCOMPARE(f->requestsTo(path).first().method, QByteArray("POST"));
        QCOMPARE(lastQueryValue(path, QStringLiteral("type")), type);
        QVERIFY(!m_model->decision());
        QVERIFY(!m_model->sendingId());
        // One load from open() and one after the accepted decision. The reload's request can
        // arrive after the dialog closes, hence the retrying check.
        QTRY_COMPARE(loads(list), 2); // the queue reloads
    }

    void rejectSendsTheReason_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("empty") << QString() << QStringLiteral("Rejected");
        // A reason of spaces counts as empty and is replaced by the default text.
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("Rejected");
        QTest::newRow("spaces and ampersand")
            << QStringLiteral("KYC & bank proof missing") << QStringLiteral("KYC & bank proof missing");
        // Unencoded, # would start the fragment and cut the reason short, and % would begin an
        // escape. The reason must arrive whole.
        QTest::newRow("query characters") << QStringLiteral("ref=12?x#y+z%") << QStringLiteral("ref=12?x#y+z%");
        QTest::newRow("devanagari") << QStringLiteral("गलत संदर्भ") << QStringLiteral("गलत संदर्भ");
    }
    void rejectSendsTheReason()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        f->answer("/wallet/transactions/42/reject", QJsonObject{{"id", 42}});
        QVERIFY(m_model->openDecision(42, false));
        m_model->setReason(typed);
        QVERIFY(m_model->sendDecision());
        QTRY_VERIFY(!m_model->decision());
        QCOMPARE(lastQueryValue("/wallet/transactions/42/reject", QStringLiteral("reason")), sent);
        // The static helper must give the same text as the one sent, default included.
        QCOMPARE(WalletQueueModel::rejectReason(typed), sent);
    }

    void aRefusalKeepsTheDecisionWithItsMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // HTTP 200 is not enough for success: a body with success false is a refusal, and its
        // message is what the user sees.
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"message":"Insufficient balance"})")
                                       << "Insufficient balance";
        QTest::newRow("success false, no message") << 200 << QByteArray(R"({"success":false})") << "Action failed";
        // The raw string needs the delimiter j because the message ends in )" and would otherwise
        // close the literal early.
        QTest::newRow("already handled")
            << 409 << QByteArray(R"j({"success":false,"message":"Transaction 42 was already handled (APPROVED)"})j")
            << "Transaction 42 was already handled (APPROVED)";
        // With no body to take a message from, the error is built from the HTTP status.
        QTest::newRow("failure without a body") << 500 << QByteArray() << "Request failed with status code 500";
    }
    void aRefusalKeepsTheDecisionWithItsMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        f->answerRaw("/wallet/transactions/42/reject", body, status);
        QSignalSpy closed(m_model.get(), &WalletQueueModel::decisionClosed);
        QVERIFY(m_model->openDecision(42, false));
        m_model->setReason(QStringLiteral("Mismatch"));
        QVERIFY(m_model->sendDecision());
        // Waits on sendingId() and not on decision(), because after a refusal the decision stays
        // open with the reason kept for another try.
        QTRY_VERIFY(!m_model->sendingId());
        QVERIFY(m_model->decision());
        QCOMPARE(m_model->decision()->id, 42);
        QCOMPARE(m_model->decision()->approve, false);
        QCOMPARE(m_model->decision()->reason, QStringLiteral("Mismatch"));
        QCOMPARE(m_model->decision()->error, error);
        QCOMPARE(closed.size(), 0);
        QCOMPARE(loads("/wallet/withdrawals/pending"), 1); // not reloaded
        // Row 1 is transaction 42; it returns from muted to normal so it can be acted on again.
        QCOMPARE(m_model->table()->index(1, 0).data(KitTableModel::RowStyleRole).toInt(), int(KitRowStyle::Normal));

        // Another try clears the line while it is sent; cancelling forgets everything.
        f->answerRaw("/wallet/transactions/42/reject", R"({"success":false,"message":"Still no"})", 200, 200);
        QVERIFY(m_model->sendDecision());
        // Read right after sending, before the delayed answer can be handled, so an empty error
        // means that sendDecision() itself cleared the old one.
        QVERIFY(m_model->decision()->error.isEmpty());
        QTRY_COMPARE(m_model->decision()->error, QStringLiteral("Still no"));
        m_model->closeDecision();
        QVERIFY(!m_model->decision());
        // Cancelling emits decisionClosed too, so the signal alone doesn't mean that the server
        // accepted the decision.
        QCOMPARE(closed.size(), 1);
    }

    void anAnswerAfterTheModelIsGoneDoesNothing()
    {
        QVERIFY(open(WalletQueueModel::Kind::Deposits));
        f->answer("/wallet/transactions/51/approve", QJsonObject{}, 200, 200);
        QVERIFY(m_model->openDecision(51, true));
        QVERIFY(m_model->sendDecision());
        // The model goes while its request is under way, but f and its server stay, so a late
        // answer must not reach the destroyed object. The wait below is twice the answer's delay,
        // and a load count of 1 shows that no reload followed.
        m_model.reset();
        QTest::qWait(400);
        QCOMPARE(loads("/wallet/deposits/pending"), 1);
    }
};

// Uses a QCoreApplication: the tests need an event loop for network and timers but no display. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestWallet)
#include "tst_wallet.moc"
