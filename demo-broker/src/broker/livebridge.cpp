/*
 * Forwards changes in the trading engine, the market simulator and the session registry to the
 * live channel, through signal connections made in the constructor. Engine changes go out as they
 * come, while /topic/risk carries a throttled ping. That ping has two sources: the riskChanged
 * signal, and a delayed check after quote updates that compares the high-risk list with the last
 * one seen.
 */
#include "broker/livebridge.h"

#include "auth/sessionregistry.h"
#include "broker/brokercontext.h"
#include "live/livegateway.h"
#include "market/marketsimulator.h"
#include "trading/tradingengine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimer>

namespace {
QString userTopic(qint64 clientId, const char *leaf)
{
    return QStringLiteral("/topic/user/%1/%2").arg(clientId).arg(QLatin1String(leaf));
}

// Condenses the list to text that can be compared cheaply: position 7 at -12.5 and position 9 at 3
// give "7-9+". The sign also separates the ids, and a pnl of exactly 0 counts as "+". A change of
// order changes the text too.
QString riskList(const TradingEngine &engine)
{
    QString list;
    for (const QJsonValue &v : engine.highRiskPositions()) {
        const QJsonObject row = v.toObject();
        list += QString::number(row.value(QStringLiteral("id")).toInteger());
        list += row.value(QStringLiteral("pnl")).toDouble() < 0 ? QLatin1Char('-') : QLatin1Char('+');
    }
    return list;
}
} // namespace

LiveBridge::LiveBridge(BrokerContext &context, int riskPingIntervalMs, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_riskPingIntervalMs(riskPingIntervalMs)
{
    // The context's engine, market and sessions must be set before the bridge is built, as they
    // are used right here.
    TradingEngine *engine = context.engine;
    connect(engine, &TradingEngine::ordersChanged, this, [this](qint64 clientId, const QJsonObject &order) {
        m_context.publish(userTopic(clientId, "orders"), order);
    });
    connect(engine, &TradingEngine::positionsChanged, this, [this](qint64 clientId, const QJsonObject &position) {
        m_context.publish(userTopic(clientId, "positions"), position);
    });
    connect(engine, &TradingEngine::riskChanged, this, [this](qint64 clientId, const QJsonObject &risk) {
        m_context.publish(userTopic(clientId, "risk"), risk);
        // The client's own figures above go out on every change; only this staff ping is
        // throttled.
        pingRisk();
    });
    connect(engine, &TradingEngine::activity, this,
            [this](const QJsonObject &event) { m_context.publish(QStringLiteral("/topic/live-activity"), event); });

    connect(context.market, &MarketSimulator::quotesUpdated, this, [this] {
        // The first update arms a timer and later ones are ignored until it fires, so a burst of
        // quotes costs one scan of the list per interval.
        if (m_riskCheckPending)
            return;
        m_riskCheckPending = true;
        QTimer::singleShot(m_riskPingIntervalMs, this, &LiveBridge::checkRiskList);
    });
    // The starting point for the first check, so positions already listed at startup do not cause
    // a ping.
    m_riskList = riskList(*engine);

    connect(context.market, &MarketSimulator::tick, this, [this](qint64, const QByteArray &body) {
        m_context.gateway->publish(QStringLiteral("/topic/ticks"), body);
    });

    SessionRegistry *sessions = context.sessions;
    connect(sessions, &SessionRegistry::sessionStarted, this, [this](const LoginSession &session) {
        m_context.publish(QStringLiteral("/topic/sessions"),
                          QJsonObject{{QStringLiteral("type"), QStringLiteral("LOGIN")},
                                      {QStringLiteral("sessionId"), session.sessionId},
                                      {QStringLiteral("session"), session.toJson()}});
    });
    connect(sessions, &SessionRegistry::sessionEnded, this, [this](const LoginSession &session, const QString &reason) {
        m_context.publish(QStringLiteral("/topic/sessions"),
                          QJsonObject{{QStringLiteral("type"), QStringLiteral("LOGOUT")},
                                      {QStringLiteral("sessionId"), session.sessionId},
                                      {QStringLiteral("reason"), reason},
                                      {QStringLiteral("session"), session.toJson()}});
        // Closed only after the LOGOUT is published, because the ended session's own subscriber is
        // part of that message's audience.
        m_context.gateway->closeSession(session.sessionId);
        m_context.market->removeSubscriber(session.sessionId);
    });
}

// Sends at once when no ping went out yet or the last is an interval old; otherwise one is
// scheduled for the remaining time and further calls fold into it. With 1000 ms and a ping 300 ms
// ago, the next follows in 700 ms, so the latest change is still signalled.
void LiveBridge::pingRisk()
{
    if (m_riskPingPending)
        return;
    const auto send = [this] {
        m_riskPingPending = false;
        m_sinceRiskPing.restart();
        m_context.publish(
            QStringLiteral("/topic/risk"),
            QJsonObject{{QStringLiteral("type"), QStringLiteral("RISK_UPDATE")},
                        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
    };
    if (!m_sinceRiskPing.isValid() || m_sinceRiskPing.elapsed() >= m_riskPingIntervalMs) {
        send();
        return;
    }
    m_riskPingPending = true;
    // Passing this as the context object drops the pending call if the bridge is destroyed first.
    QTimer::singleShot(int(m_riskPingIntervalMs - m_sinceRiskPing.elapsed()), this, send);
}

void LiveBridge::checkRiskList()
{
    // Cleared before the early return; otherwise an unchanged list would block all later checks.
    m_riskCheckPending = false;
    QString list = riskList(*m_context.engine);
    if (list == m_riskList)
        return;
    m_riskList = std::move(list);
    pingRisk();
}
