#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class BrokerContext;

/// Pushes what changes in one broker onto its live channel: engine changes, ticks, session events.
class LiveBridge : public QObject
{
    Q_OBJECT
public:
    /// `riskPingIntervalMs`: /topic/risk is a reload signal, sent at most this often.
    explicit LiveBridge(BrokerContext &context, int riskPingIntervalMs = 1000, QObject *parent = nullptr);

private:
    void pingRisk();
    /// Pings /topic/risk when the market moved a position onto or off the high-risk list, or between losing
    /// and not; the figures themselves drift with every quote and are left to the terminals' own polling.
    void checkRiskList();

    BrokerContext &m_context;
    int m_riskPingIntervalMs;
    QElapsedTimer m_sinceRiskPing;
    bool m_riskPingPending = false;
    bool m_riskCheckPending = false;
    QString m_riskList; ///< "id+" / "id-" of each listed position at the last check
};
