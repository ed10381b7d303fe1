/*
 * Converts the local watchlist and the column widths between typed values and the JSON texts kept
 * in the preferences storage, and reads the staleness threshold stored there as plain seconds.
 * Nothing is cached here: each call reads or writes the stored text.
 */
#include "app/marketwatch/marketwatchstorage.h"

#include "core/preferencesstorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

std::optional<QList<WatchlistItem>> MarketWatchStorage::localWatchlist(QString *error) const
{
    const QString text = m_storage.value(QLatin1StringView(localWatchlistKey));
    // Blank text means no list was saved, which is an empty list and not an error.
    if (text.trimmed().isEmpty())
        return QList<WatchlistItem>();
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parse);
    if (!doc.isArray()) {
        // Text such as {} parses without an error but is no list, so it needs a message of its
        // own.
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not a JSON list");
        return std::nullopt;
    }
    QList<WatchlistItem> items;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isObject())
            continue;
        WatchlistItem item = WatchlistItem::fromJson(v.toObject());
        // Entries without a token are skipped silently, so writing the result back drops them from
        // the stored list.
        if (!item.instrumentToken.isEmpty())
            items.append(item);
    }
    return items;
}

QList<WatchlistItem> MarketWatchStorage::localWatchlistOrEmpty() const
{
    return localWatchlist().value_or(QList<WatchlistItem>());
}

void MarketWatchStorage::setLocalWatchlist(const QList<WatchlistItem> &items)
{
    QJsonArray list;
    for (const WatchlistItem &item : items)
        list.append(item.toJson());
    m_storage.setValue(QLatin1StringView(localWatchlistKey),
                       QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

QHash<QString, int> MarketWatchStorage::columnWidths() const
{
    QHash<QString, int> widths;
    // Unreadable text gives a null document, whose object is empty, so the loop below adds
    // nothing.
    const QJsonDocument doc = QJsonDocument::fromJson(m_storage.value(QLatin1StringView(columnWidthsKey)).toUtf8());
    const QJsonObject o = doc.object();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        // A value that is not a number reads as -1 and fails the range check; the upper bound
        // keeps the conversion to int in range.
        const double w = it.value().toDouble(-1);
        if (w > 0 && w < 100000)
            widths.insert(it.key(), int(w));
    }
    return widths;
}

void MarketWatchStorage::setColumnWidths(const QHash<QString, int> &widths)
{
    if (widths.isEmpty()) {
        m_storage.remove(QLatin1StringView(columnWidthsKey));
        return;
    }
    QJsonObject o;
    for (auto it = widths.constBegin(); it != widths.constEnd(); ++it)
        o.insert(it.key(), it.value());
    m_storage.setValue(QLatin1StringView(columnWidthsKey),
                       QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

int MarketWatchStorage::staleAfterMs(int fallbackMs) const
{
    bool ok = false;
    const int seconds = m_storage.value(QLatin1StringView(staleAfterKey)).trimmed().toInt(&ok);
    // The limit of one day also keeps the product within an int: 86400 s become 86400000 ms. Text
    // that is no whole number leaves `ok` false and gives the fallback.
    return ok && seconds > 0 && seconds <= 24 * 3600 ? seconds * 1000 : fallbackMs;
}
