#pragma once

#include "app/risk/highriskrow.h"
#include "net/live/livesubscription.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class Clock;
class KitTableModel;
class LiveChannel;
class RestClient;

/// The logic of the Risk Monitor view: the high-risk positions the backend lists (loaded on opening, every 10 s,
/// 200 ms after each /topic/risk message and on demand), the figures derived from them, the table rows, and force
/// close of one position.
///
/// Every trigger calls the one load() of this object, so a change to how loading works reaches them all. Loads may
/// overlap; the last answer to arrive wins. After close() nothing more is sent and answers still under way are
/// dropped.
class RiskMonitorModel : public QObject
{
    Q_OBJECT
public:
    enum Column {
        ClientIdColumn,
        ClientNameColumn,
        SymbolColumn,
        QuantityColumn,
        BuyPriceColumn,
        CurrentPriceColumn,
        ExposureColumn,
        PnlColumn,
        ActionColumn, ///< only for users who may force close
    };

    static constexpr int refreshIntervalMs = 10000;
    static constexpr int afterMessageDelayMs = 200;
    static QString topic() { return QStringLiteral("/topic/risk"); }

    /// `canForceClose`: the user holds the code the backend requires for force close; without it the table has no
    /// action column and forceClose() sends nothing.
    RiskMonitorModel(RestClient &rest, LiveChannel &live, const Clock &clock, bool canForceClose,
                     int refreshMs = refreshIntervalMs, int afterMessageMs = afterMessageDelayMs,
                     QObject *parent = nullptr);
    ~RiskMonitorModel() override;

    static QString title() { return QStringLiteral("Risk Monitor"); }
    static QString subtitle() { return QStringLiteral("Real-time exposure & margin watch"); }
    static QString emptyText() { return QStringLiteral("Risk Status: Normal Range"); }
    static QString refreshTitle() { return QStringLiteral("Refresh Now"); }
    static QString autoRefreshText() { return QStringLiteral("Auto \u21ba 10s"); }
    static QString forceCloseLabel() { return QStringLiteral("Force Close"); }

    /// First load, the periodic timer and the /topic/risk listener.
    void open();
    /// Stops the timer, removes the listener, and drops every answer and delayed load still to come.
    void close();
    bool isOpen() const { return m_open; }
    bool isRefreshTimerActive() const { return m_refreshTimer.isActive(); }
    bool isFollowingLive() const { return m_riskSub.isActive(); }

    /// The one load routine: GET /risk/high-risk; an accepted answer replaces the rows and the last update time,
    /// anything else keeps them (a failed request is only logged).
    void load();
    /// The /topic/risk listener (public so tests can deliver messages): a load follows 200 ms later, one per
    /// message. The payload is not read.
    void handleRiskMessage(const QJsonValue &message = QJsonValue());

    bool loading() const { return m_inFlight > 0; }
    const QList<HighRiskRow> &rows() const { return m_rows; }
    std::optional<HighRiskRow> rowById(const QString &rowKey) const;
    /// The local time of the last accepted load; invalid before the first.
    QDateTime lastUpdate() const { return m_lastUpdate; }
    /// "14:05:09"; empty before the first accepted load.
    QString lastUpdateText() const;
    KitTableModel *table() const { return m_table; }
    bool canForceClose() const { return m_canForceClose; }

    // ---- figures derived from the rows ----
    double totalExposure() const;
    int violations() const;
    int safeRows() const { return int(m_rows.size()) - violations(); }
    /// Safe rows as a percentage of all rows with one decimal; "100.0" without rows.
    QString safeMarginText() const;
    QString totalExposureText() const;
    QString safeMarginFooter() const { return QStringLiteral("Safe Margin: %1%").arg(safeMarginText()); }
    QString violationsFooter() const { return QStringLiteral("Violations: %1").arg(violations()); }
    QString exposureFooter() const { return QStringLiteral("Total Exposure: %1").arg(totalExposureText()); }

    // ---- force close ----
    static QString forceCloseTitle() { return QStringLiteral("Force Close Position"); }
    static QString forceCloseMessage(const HighRiskRow &row);
    static QString forceCloseFailedTitle() { return QStringLiteral("Force Close Failed"); }
    /// POST /risk/force-close/{id}; on success the list loads again at once, on failure forceCloseFailed().
    void forceClose(qint64 positionId);

Q_SIGNALS:
    /// The rows, the loading state or the last update time changed.
    void changed();
    /// A force close was refused or failed; `message` is the server's, else "Force close failed".
    void forceCloseFailed(const QString &message);

private:
    void setRows(QList<HighRiskRow> rows);
    void setInFlight(int count);

    RestClient &m_rest;
    LiveChannel &m_live;
    const Clock &m_clock;
    bool m_canForceClose;
    int m_afterMessageMs;
    KitTableModel *m_table;

    bool m_open = false;
    /// Bumped by close(): answers of an earlier opening are dropped.
    quint64 m_generation = 0;
    int m_inFlight = 0;
    QList<HighRiskRow> m_rows;
    QDateTime m_lastUpdate;

    QTimer m_refreshTimer;
    LiveSubscription m_riskSub;
};
