#pragma once

#include "app/settlements/nodepicker.h"
#include "app/settlements/settlementrecord.h"
#include "app/settlements/tradearchiveentry.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class RestClient;

/// The settlement run dialog's rules: the clients chosen through the node picker, the protocol type and period,
/// the preview of each client's open positions, the run with its timed step strip, the results and the report CSV.
class SettlementRunModel : public QObject
{
    Q_OBJECT
public:
    enum class Stage { Configuring, Previewed, Executing, Results };

    struct PreviewRow
    {
        qint64 clientId = 0;
        int positionCount = 0;
        double estimatedPnl = 0;
    };

    /// The step strip's pauses: after step 1, after step 2 (both before the request) and after step 3.
    struct Timing
    {
        int step1Ms;
        int step2Ms;
        int step3Ms;
    };
    static constexpr Timing defaultTiming{800, 600, 400};

    SettlementRunModel(RestClient &rest, QObject *parent = nullptr, Timing timing = defaultTiming);

    NodePicker *picker() const { return m_picker; }
    Stage stage() const { return m_stage; }

    QString settlementType() const { return m_type; }
    void setSettlementType(const QString &type);
    bool fromBeginning() const { return m_fromBeginning; }
    bool tilNow() const { return m_tilNow; }
    void setFromBeginning(bool on);
    void setTilNow(bool on);
    QString fromDate() const { return m_fromDate; }
    QString toDate() const { return m_toDate; }
    void setFromDate(const QString &text) { m_fromDate = text; }
    void setToDate(const QString &text) { m_toDate = text; }

    /// The selected node ids without "client-standalone-" and "client-", read as numbers; others dropped; the order
    /// of selection kept.
    static QList<qint64> clientIdsFrom(const QStringList &nodeIds);
    QList<qint64> clientIds() const { return clientIdsFrom(m_picker->selected()); }
    /// The body of POST /settlements/run-bulk (both date texts always sent).
    QJsonObject runBody() const;

    /// GET /positions/client/{id} for every client at once; a client whose call fails previews as 0 and 0.
    void preview();
    bool previewing() const { return m_previewing > 0; }
    const QList<PreviewRow> &previewRows() const { return m_preview; }
    void backToConfig();

    /// Steps 1 and 2 on their timers, the request, step 3 and the results; a refusal shows the server's message
    /// and goes back to step 0 with the choices and the preview kept.
    void execute();
    bool executing() const { return m_stage == Stage::Executing; }
    int step() const { return m_step; }
    QString error() const { return m_error; }
    const QList<SettlementRecord> &results() const { return m_results; }

    /// Fetches each result's trade archive strictly one after another, then hands the report CSV to `done`.
    void exportReport(std::function<void(const QByteArray &csv)> done);
    bool exporting() const { return m_exporting; }
    /// The report CSV: `trades` holds each settlement's archive, nullopt where it could not be fetched.
    static QByteArray reportCsv(const QList<SettlementRecord> &records, const QString &settlementType,
                                const QHash<qint64, std::optional<QList<TradeArchiveEntry>>> &trades);
    /// "Settlement_Report_{UTC date}.csv".
    static QString reportFileName(const QDate &utcToday);

Q_SIGNALS:
    void changed();
    /// The run answered with its records: the dialog shows the results window.
    void resultsReady();

private:
    void setError(const QString &text);
    void runStep(int step, int waitMs, std::function<void()> next);
    void send();
    void fetchNext(int index, std::shared_ptr<QHash<qint64, std::optional<QList<TradeArchiveEntry>>>> trades,
                   std::function<void(const QByteArray &)> done);

    RestClient &m_rest;
    Timing m_timing;
    NodePicker *m_picker;
    Stage m_stage = Stage::Configuring;
    QString m_type = QStringLiteral("FULL");
    bool m_fromBeginning = true;
    bool m_tilNow = true;
    QString m_fromDate = QStringLiteral("2025-12-01 00:00:00");
    QString m_toDate = QStringLiteral("2025-12-03 23:59:59");
    int m_previewing = 0;
    quint64 m_previewGeneration = 0;
    QList<PreviewRow> m_preview;
    int m_step = 0;
    QString m_error;
    QList<SettlementRecord> m_results;
    bool m_exporting = false;
    QTimer m_stepTimer;
};
