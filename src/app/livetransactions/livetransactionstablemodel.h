#pragma once

#include "app/livetransactions/liveactivityevent.h"
#include "app/table/kittablemodel.h"

/// The rows of the Live Transactions table: one per shown event, newest first and tinted; the Comment cell carries
/// the whole description as its tooltip. The payload of a row is a QVariantMap with "hue" (int of ActivityHue) and
/// "side" (the trading side, empty when the Symbol cell has no side badge).
class LiveTransactionsTableModel : public KitTableModel
{
    Q_OBJECT
public:
    enum Column {
        TimeColumn,
        TypeColumn,
        AccountColumn,
        SymbolColumn,
        DetailsColumn,
        CreatedByColumn,
        CommentColumn,
    };

    explicit LiveTransactionsTableModel(QObject *parent = nullptr);

    /// Replaces the rows with these events (newest first).
    void showEvents(const QList<LiveActivityEvent> &events);
    /// Puts a new event on top and keeps at most `keepRows` rows (all when negative).
    void addNewest(const LiveActivityEvent &event, int keepRows = -1);
    /// Drops the rows past the first `rows`.
    void trimTo(int rows);

    static QString rowIdOf(const LiveActivityEvent &event) { return QString::number(event.serial); }
    static KitRow rowFor(const LiveActivityEvent &event);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
