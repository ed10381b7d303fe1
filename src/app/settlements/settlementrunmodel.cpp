/*
 * Takes a bulk settlement from the choice of clients through preview and execution to a CSV
 * report. m_stage says how far it has come: Configuring, optionally Previewed, then Executing and
 * Results, with a rejected run falling back to one of the first two. The preview asks for all
 * clients at once and publishes when the last answer is in, while the report fetches trades one
 * settlement at a time. State changes are announced through changed(), and finished results also
 * through resultsReady().
 */
#include "app/settlements/settlementrunmodel.h"

#include "app/export/csvwriter.h"
#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <memory>

Q_LOGGING_CATEGORY(lcSettlementRun, "SettlementRun")

SettlementRunModel::SettlementRunModel(RestClient &rest, QObject *parent, Timing timing)
    : QObject(parent)
    , m_rest(rest)
    , m_timing(timing)
    , m_picker(new NodePicker({NavigatorNode::Type::Client}, this))
{
    m_stepTimer.setSingleShot(true);
    // Passes the picker's changes on, so that a listener of this model also hears about a new
    // selection.
    connect(m_picker, &NodePicker::changed, this, &SettlementRunModel::changed);
}

void SettlementRunModel::setSettlementType(const QString &type)
{
    // Text other than "OPEN_POSITIONS" is stored as "FULL", so this setter leaves one of two
    // values for runBody() to send.
    m_type = type == QLatin1String("OPEN_POSITIONS") ? type : QStringLiteral("FULL");
    Q_EMIT changed();
}

void SettlementRunModel::setFromBeginning(bool on)
{
    m_fromBeginning = on;
    Q_EMIT changed();
}

void SettlementRunModel::setTilNow(bool on)
{
    m_tilNow = on;
    Q_EMIT changed();
}

QList<qint64> SettlementRunModel::clientIdsFrom(const QStringList &nodeIds)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    QList<qint64> ids;
    for (QString id : nodeIds) {
        // The longer prefix has to go first: removing "client-" first would turn
        // "client-standalone-12" into "standalone-12", which the digit test then rejects.
        id.remove(QStringLiteral("client-standalone-")).remove(QStringLiteral("client-"));
        // Stricter than toLongLong(), which would accept "-5"; what is left for the ok check is a
        // number too large for 64 bits.
        if (!digits.match(id).hasMatch())
            continue;
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        if (ok)
            ids.append(n);
    }
    return ids;
}

QJsonObject SettlementRunModel::runBody() const
{
    // Read when send() runs, after the two waits of execute(), so the body reflects the selection,
    // type and dates of that moment.
    const QList<qint64> ids = clientIds();
    QJsonArray list;
    for (const qint64 id : ids)
        list.append(id);
    return QJsonObject{
        {QStringLiteral("clientIds"), list},
        {QStringLiteral("settlementType"), m_type},
        {QStringLiteral("fromBeginning"), m_fromBeginning},
        {QStringLiteral("tilNow"), m_tilNow},
        {QStringLiteral("fromDate"), m_fromDate},
        {QStringLiteral("toDate"), m_toDate},
        {QStringLiteral("notes"), QStringLiteral("Bulk %1 run for %2 clients").arg(m_type).arg(ids.size())}};
}

void SettlementRunModel::setError(const QString &text)
{
    m_error = text;
    Q_EMIT changed();
}

void SettlementRunModel::preview()
{
    const QList<qint64> ids = clientIds();
    if (ids.isEmpty()) {
        setError(QStringLiteral("Please select at least one client node."));
        return;
    }
    if (previewing())
        return;
    m_error.clear();
    // Each answer compares the number it captured with this counter, so an answer to an earlier
    // preview is dropped before it can touch the countdown.
    const quint64 generation = ++m_previewGeneration;
    // Shared by all the callbacks and filled by index, so the rows keep the order of the ids
    // whichever answer comes first. m_preview stays as it was until the last one.
    auto rows = std::make_shared<QList<PreviewRow>>();
    for (const qint64 id : ids)
        rows->append(PreviewRow{id, 0, 0});
    m_previewing = int(ids.size());
    Q_EMIT changed();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        m_rest.get(RestClient::path(u"/positions/client/%1", ids[i]), this,
                   [this, rows, i, generation](const RestResult &r) {
                       if (generation != m_previewGeneration)
                           return;
                       // A rejected request leaves its row at zero positions and zero PnL but
                       // still counts down below, so one failure does not hold up the rest.
                       if (r.accepted()) {
                           const QJsonArray positions = JsonReader::listOrValues(r.data());
                           double pnl = 0;
                           for (const QJsonValue &v : positions) {
                               const QJsonObject p = v.toObject();
                               // pnl counts only when floatingPnl gives no number: a floatingPnl
                               // of 0 beside a pnl of 50 adds 0.
                               pnl += JsonReader::optDouble(p.value(QLatin1String("floatingPnl")))
                                          .value_or(JsonReader::toDouble(p.value(QLatin1String("pnl"))));
                           }
                           (*rows)[i].positionCount = int(positions.size());
                           (*rows)[i].estimatedPnl = pnl;
                       }
                       // With three clients the counter goes 3, 2, 1, 0, and only the last answer
                       // publishes the rows and moves the stage.
                       if (--m_previewing == 0) {
                           m_preview = *rows;
                           m_stage = Stage::Previewed;
                       }
                       Q_EMIT changed();
                   });
    }
}

void SettlementRunModel::backToConfig()
{
    if (m_stage != Stage::Previewed)
        return;
    m_stage = Stage::Configuring;
    m_preview.clear();
    Q_EMIT changed();
}

void SettlementRunModel::runStep(int step, int waitMs, std::function<void()> next)
{
    m_step = step;
    Q_EMIT changed();
    // Removes a handler that is still waiting; otherwise the restarted timer would run the old
    // step's handler along with the new one.
    m_stepTimer.disconnect(this);
    // The connection ends itself when the timer fires, so `next` may call runStep() again, as
    // execute() does to chain its steps.
    connect(&m_stepTimer, &QTimer::timeout, this, std::move(next), Qt::SingleShotConnection);
    m_stepTimer.start(waitMs);
}

void SettlementRunModel::execute()
{
    // A preview is not required: the run may start from Configuring too. Refusing the two later
    // stages keeps the same run from being posted again.
    if (m_stage == Stage::Executing || m_stage == Stage::Results)
        return;
    if (clientIds().isEmpty()) {
        setError(QStringLiteral("Please select a Desired Node (ADMIN or Dealer)"));
        return;
    }
    m_error.clear();
    m_stage = Stage::Executing;
    // Nothing is sent until both waits are over: with 800 ms and 600 ms the request leaves after
    // about 1400 ms.
    runStep(1, m_timing.step1Ms, [this] { runStep(2, m_timing.step2Ms, [this] { send(); }); });
}

void SettlementRunModel::send()
{
    m_rest.post("/settlements/run-bulk", runBody(), this, [this](const RestResult &r) {
        if (!r.accepted()) {
            // Preview rows that are still held are shown again after a failure; without them the
            // run returns to the configuration.
            m_stage = m_preview.isEmpty() ? Stage::Configuring : Stage::Previewed;
            m_step = 0;
            // Comes last because setError() emits changed(), and listeners should then find the
            // stage and step already reset.
            setError(errorText(r, QStringLiteral("Settlement failed")));
            return;
        }
        QList<SettlementRecord> records;
        for (const QJsonValue &v : JsonReader::listOrValues(r.data()))
            records.append(SettlementRecord::fromJson(v.toObject()));
        // The records are captured by value to outlive this answer, and become m_results only
        // after step 3's wait.
        runStep(3, m_timing.step3Ms, [this, records] {
            m_results = records;
            m_stage = Stage::Results;
            Q_EMIT changed();
            Q_EMIT resultsReady();
        });
    });
}

void SettlementRunModel::exportReport(std::function<void(const QByteArray &)> done)
{
    // A call refused here returns without calling `done`.
    if (m_exporting || m_results.isEmpty())
        return;
    m_exporting = true;
    Q_EMIT changed();
    fetchNext(0, std::make_shared<QHash<qint64, std::optional<QList<TradeArchiveEntry>>>>(), std::move(done));
}

// Fetches the trades of one result and calls itself with the next index from the answer, so one
// request is open at a time. With two results, indexes 0 and 1 fetch and index 2 writes the
// report. The shared hash collects the answers along the way.
void SettlementRunModel::fetchNext(int index,
                                   std::shared_ptr<QHash<qint64, std::optional<QList<TradeArchiveEntry>>>> trades,
                                   std::function<void(const QByteArray &)> done)
{
    if (index >= m_results.size()) {
        // Cleared before changed() and `done` run, so either of them may start another export.
        m_exporting = false;
        const QByteArray csv = reportCsv(m_results, m_type, *trades);
        Q_EMIT changed();
        if (done)
            done(csv);
        return;
    }
    const qint64 id = m_results.at(index).id;
    m_rest.get("/admin/trades/archives", QueryParams{{QStringLiteral("settlementId"), id}}, this,
               [this, index, id, trades, done](const RestResult &r) {
                   if (r.accepted()) {
                       QList<TradeArchiveEntry> list;
                       for (const QJsonValue &v : JsonReader::listOrValues(r.data()))
                           list.append(TradeArchiveEntry::fromJson(v.toObject()));
                       trades->insert(id, list);
                   } else {
                       qCWarning(lcSettlementRun)
                           << "Trade archive of settlement" << id << "failed:" << errorText(r, r.errorString);
                       // An empty optional marks a failed fetch, which reportCsv() words
                       // differently from a settlement that has no trades. The chain goes on
                       // either way.
                       trades->insert(id, std::nullopt);
                   }
                   fetchNext(index + 1, trades, done);
               });
}

// Writes one block per record, in the order given. The Type line takes `settlementType`, the same
// for the whole report, and not the record's own type.
QByteArray SettlementRunModel::reportCsv(const QList<SettlementRecord> &records, const QString &settlementType,
                                         const QHash<qint64, std::optional<QList<TradeArchiveEntry>>> &trades)
{
    CsvWriter csv;
    auto pair = [&csv](const QString &label, const QString &value) { csv.addCells({{label}, {value}}); };
    for (const SettlementRecord &r : records) {
        const auto found = trades.constFind(r.id);
        const QString username = r.rawText(QLatin1String("clientUsername"));
        // An id without an entry and a failed fetch are treated alike: one error line takes the
        // place of the whole block.
        if (found == trades.cend() || !found->has_value()) {
            csv.addLine(QStringLiteral("ERROR FETCHING TRADES FOR CLIENT: %1")
                            .arg(username.isEmpty() ? QString::number(r.clientId) : username));
            continue;
        }
        csv.addLine(QStringLiteral("--- ACCOUNT SETTLEMENT: %1 (%2) ---")
                        .arg(username.isEmpty() ? QStringLiteral("N/A") : username)
                        .arg(r.clientId));
        pair(QStringLiteral("Attribute"), QStringLiteral("Details"));
        pair(QStringLiteral("Settlement ID"), r.rawText(QLatin1String("id")));
        pair(QStringLiteral("Type"), settlementType);
        pair(QStringLiteral("Settled PnL"), r.rawText(QLatin1String("floatingPnlSettled")));
        const QString adjustment = r.rawText(QLatin1String("adjustmentAmount"));
        pair(QStringLiteral("Adjustment"), adjustment.isEmpty() ? QStringLiteral("0") : adjustment);
        pair(QStringLiteral("Final Wallet Balance"), r.rawText(QLatin1String("walletBalanceAfter")));
        csv.addEmptyLine();
        // The first star follows the iterator, the second opens the optional, which the check
        // above has shown to hold a list.
        const QList<TradeArchiveEntry> &archive = **found;
        if (archive.isEmpty()) {
            csv.addLine(QStringLiteral("NO TRADES FOUND FOR THIS SETTLEMENT"));
        } else {
            csv.addLine(QStringLiteral("TRADE HISTORY (%1 Trades)").arg(archive.size()));
            QList<CsvWriter::Cell> header;
            for (const char *label :
                 {"Trade ID", "Symbol", "Side", "Qty", "Entry Price", "Exit Price", "Realized PnL", "Trade Time"})
                header.append({QString::fromLatin1(label)});
            csv.addCells(header);
            for (const TradeArchiveEntry &t : archive) {
                // a missing entry or exit price is the single price, as received
                auto price = [&t](QLatin1StringView key) {
                    // A received 0 is neither undefined nor null, so it stays 0 and does not fall
                    // back to the single price.
                    const QJsonValue v = t.raw.value(key);
                    return JsonReader::toString(v.isUndefined() || v.isNull() ? t.raw.value(QLatin1String("price"))
                                                                              : v);
                };
                // A readable time is written in the short format of the system's locale, so the
                // text varies between machines; an unreadable one is written as received.
                const QDateTime when = JsonReader::parseDateTime(t.createdAt);
                csv.addCells({{JsonReader::toString(t.raw.value(QLatin1String("id"))), false},
                              {t.symbol},
                              {t.sideText(), false},
                              {JsonReader::toString(t.raw.value(QLatin1String("quantity"))), false},
                              {price(QLatin1String("entryPrice")), false},
                              {price(QLatin1String("exitPrice")), false},
                              {JsonReader::toString(t.raw.value(QLatin1String("realizedPnL"))), false},
                              {when.isValid() ? QLocale::system().toString(when, QLocale::ShortFormat) : t.createdAt}});
            }
        }
        csv.addEmptyLine();
        csv.addLine(QString(74, u'='));
        csv.addEmptyLine();
    }
    return csv.bytes();
}

QString SettlementRunModel::reportFileName(const QDate &utcToday)
{
    // Built from the date alone, so two reports for the same day get the same name.
    return QStringLiteral("Settlement_Report_%1.csv").arg(utcToday.toString(Qt::ISODate));
}
