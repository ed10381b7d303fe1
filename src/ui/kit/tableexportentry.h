#pragma once

#include "app/export/downloadsfolder.h"
#include "ui/kit/contextmenuentry.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class Clock;
class ContextMenu;
class DownloadCard;
class QAbstractItemView;
class QModelIndex;

/// "Export to CSV…" on a table or tree: attached to a view (it dies with it), it gives the entry the view's own
/// context menu adds and opens a menu of its own where the view opens none. The rows as shown (filtered, in the
/// shown order, the shown columns) are saved through the export module to the Downloads folder, and the download
/// card shows over the card's host.
class TableExportEntry : public QObject
{
    Q_OBJECT
public:
    /// "Export to CSV…".
    static QString label();

    /// Attaches an entry to `view` (replacing one attached before). `title` names the files
    /// ("Positions" → "Positions_2026-12-18.csv", the day of `clock`); the card shows over `cardHost`, else the view.
    static TableExportEntry *attach(QAbstractItemView *view, const QString &downloadsDir, const QString &title,
                                    const Clock &clock, QWidget *cardHost = nullptr);
    /// The entry attached to a view, or nullptr.
    static TableExportEntry *of(const QAbstractItemView *view);
    /// Adds the entry of `view` to a menu of the view (after a separator when the menu has entries of its own);
    /// nothing when none is attached.
    static void appendTo(QList<ContextMenuEntry> &entries, const QAbstractItemView *view);

    /// The menu entry; invisible while the view shows no row.
    ContextMenuEntry entry();
    /// The CSV of what the view shows now.
    QByteArray csv() const;
    /// Saves the CSV to the Downloads folder under a name no file has yet and shows the card.
    SavedFile exportNow();

    QString title() const { return m_title; }
    /// The card and the menu of its own; nullptr until first used.
    DownloadCard *card() const;
    ContextMenu *menu() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TableExportEntry(QAbstractItemView *view, QString downloadsDir, QString title, const Clock &clock,
                     QWidget *cardHost);
    QList<QModelIndex> shownRows() const;
    QList<int> shownColumns() const;
    /// Whether the view opens its own menu on a right click at this viewport position (it then adds the entry).
    bool viewOpensMenuAt(const QPoint &viewportPos) const;

    QAbstractItemView *m_view;
    QString m_downloadsDir;
    QString m_title;
    const Clock &m_clock;
    QPointer<QWidget> m_cardHost;
    QPointer<DownloadCard> m_card;
    QPointer<ContextMenu> m_menu;
};
