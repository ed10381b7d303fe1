/*
 * Keeps the newest activity events in memory and mirrors those that pass the filter into the table
 * model. While open, messages come from the channel subscription into handleMessage(), which
 * stamps, stores and trims them and updates the table before emitting its signals. m_events holds
 * the kept events whatever the filter, so setFilter() can rebuild the rows from it. The connection
 * state comes from the channel's two signals and from a timer that polls the channel, and both end
 * in setConnected().
 */
#include "app/livetransactions/livetransactionsmodel.h"

#include "app/livetransactions/livetransactionstablemodel.h"
#include "core/clock.h"
#include "net/live/livechannel.h"

#include <QJsonObject>

#include <algorithm>

LiveTransactionsModel::LiveTransactionsModel(LiveChannel &live, const Clock &clock, int rereadMs, QObject *parent)
    : QObject(parent)
    , m_live(live)
    , m_clock(clock)
    , m_table(new LiveTransactionsTableModel(this))
{
    m_reread.setInterval(rereadMs);
    connect(&m_reread, &QTimer::timeout, this, [this] { setConnected(m_live.isConnected()); });
}

LiveTransactionsModel::~LiveTransactionsModel()
{
    close();
}

void LiveTransactionsModel::open()
{
    if (m_open)
        return;
    m_open = true;
    // Pause, filter and m_serial are not reset here: a reopened view keeps the first two, and row
    // ids go on rising instead of repeating.
    m_events.clear();
    m_table->showEvents({});
    // Set directly rather than through setConnected(), as the single changed() at the end of
    // open() covers it.
    m_connected = m_live.isConnected();
    m_sub = m_live.subscribe(
        topic(), [this](const QJsonValue &message) { handleMessage(message); }, this);
    m_onConnected = connect(&m_live, &LiveChannel::wsConnected, this, [this] { setConnected(true); });
    m_onDisconnected = connect(&m_live, &LiveChannel::wsDisconnected, this, [this] { setConnected(false); });
    m_reread.start();
    Q_EMIT changed();
}

void LiveTransactionsModel::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_sub.cancel();
    disconnect(m_onConnected);
    disconnect(m_onDisconnected);
    m_reread.stop();
    m_events.clear();
    m_table->showEvents({});
}

void LiveTransactionsModel::handleMessage(const QJsonValue &message)
{
    if (!m_open || m_paused || !message.isObject())
        return;
    LiveActivityEvent event = LiveActivityEvent::fromJson(message.toObject(), m_clock.now());
    event.serial = ++m_serial;
    m_events.prepend(event);
    if (m_events.size() > kCapacity)
        m_events.resize(kCapacity);
    // Once the list is full, the event pushed out may have had a row, so the table is cut to the
    // number of kept events that pass. With 300 kept and 40 shown, a new passing event makes 41
    // rows; if the one pushed out was shown, shownCount() is still 40 and the bottom row goes,
    // otherwise it is 41 and nothing goes. An event that does not pass can push out a shown one
    // too, hence the second branch. Below 300 nothing is lost, so -1 skips the trimming.
    if (passes(event))
        m_table->addNewest(event, m_events.size() >= kCapacity ? shownCount() : -1);
    else if (m_events.size() >= kCapacity)
        m_table->trimTo(shownCount());
    Q_EMIT activityKept(event.type);
    Q_EMIT changed();
}

void LiveTransactionsModel::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    Q_EMIT changed();
}

void LiveTransactionsModel::setFilter(Filter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    m_table->showEvents(shownEvents());
    Q_EMIT changed();
}

void LiveTransactionsModel::clear()
{
    if (m_events.isEmpty())
        return;
    m_events.clear();
    m_table->showEvents({});
    Q_EMIT changed();
}

bool LiveTransactionsModel::passes(const LiveActivityEvent &event) const
{
    switch (m_filter) {
    case Filter::Trade:
        return event.isTrade();
    case Filter::Wallet:
        return event.isWallet();
    case Filter::All:
        break;
    }
    return true;
}

QList<LiveActivityEvent> LiveTransactionsModel::shownEvents() const
{
    QList<LiveActivityEvent> shown;
    for (const LiveActivityEvent &e : m_events) {
        if (passes(e))
            shown.append(e);
    }
    return shown;
}

int LiveTransactionsModel::shownCount() const
{
    return int(
        std::count_if(m_events.cbegin(), m_events.cend(), [this](const LiveActivityEvent &e) { return passes(e); }));
}

QString LiveTransactionsModel::filterLabel(Filter filter)
{
    switch (filter) {
    case Filter::Trade:
        return QStringLiteral("TRADE");
    case Filter::Wallet:
        return QStringLiteral("WALLET");
    case Filter::All:
        break;
    }
    return QStringLiteral("ALL");
}

void LiveTransactionsModel::setConnected(bool connected)
{
    // The timer calls this on each tick, so an unchanged state must return here or the view would
    // be told to refresh every interval.
    if (!m_open || m_connected == connected)
        return;
    m_connected = connected;
    Q_EMIT changed();
}
