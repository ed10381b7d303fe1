#pragma once

#include <QElapsedTimer>
#include <QObject>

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

    BrokerContext &m_context;
    int m_riskPingIntervalMs;
    QElapsedTimer m_sinceRiskPing;
    bool m_riskPingPending = false;
};
