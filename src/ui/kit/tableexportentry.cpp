/*
 * Adds a CSV export to an item view and saves what the view shows. attach() makes the object a
 * child of the view and filters its viewport; a right click then either reaches the view, whose
 * own menu can call appendTo(), or opens the private menu here. Both ways use entry(), whose
 * action runs exportNow(): shownRows() and shownColumns() pick the cells, csv() turns them into
 * text, and the saved file is reported on a card.
 */
#include "ui/kit/tableexportentry.h"

#include "app/export/tableexport.h"
#include "core/clock.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/downloadcard.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTableExport, "TableExport")

QString TableExportEntry::label()
{
    return QStringLiteral("Export to CSV\u2026");
}

TableExportEntry::TableExportEntry(QAbstractItemView *view, QString downloadsDir, QString title, const Clock &clock,
                                   QWidget *cardHost)
    : QObject(view)
    , m_view(view)
    , m_downloadsDir(std::move(downloadsDir))
    , m_title(std::move(title))
    , m_clock(clock)
    , m_cardHost(cardHost ? cardHost : view)
{
    setObjectName(QStringLiteral("tableExportEntry"));
    // Scroll areas receive context menu events on the viewport, not on the view itself.
    m_view->viewport()->installEventFilter(this);
}

TableExportEntry *TableExportEntry::attach(QAbstractItemView *view, const QString &downloadsDir, const QString &title,
                                           const Clock &clock, QWidget *cardHost)
{
    if (!view)
        return nullptr;
    // of() expects one entry per view, so the earlier one goes first; deleting nullptr does
    // nothing.
    delete of(view);
    return new TableExportEntry(view, downloadsDir, title, clock, cardHost);
}

DownloadCard *TableExportEntry::card() const
{
    return m_card;
}

ContextMenu *TableExportEntry::menu() const
{
    return m_menu;
}

TableExportEntry *TableExportEntry::of(const QAbstractItemView *view)
{
    return view ? view->findChild<TableExportEntry *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TableExportEntry::appendTo(QList<ContextMenuEntry> &entries, const QAbstractItemView *view)
{
    TableExportEntry *self = of(view);
    if (!self)
        return;
    // Hidden entries and separators do not count, so no line is added above a lone export entry.
    const bool others = std::any_of(entries.cbegin(), entries.cend(),
                                    [](const ContextMenuEntry &e) { return e.visible && !e.separator; });
    if (others)
        entries.append(ContextMenuEntry::line());
    entries.append(self->entry());
}

ContextMenuEntry TableExportEntry::entry()
{
    // The action may outlive the view and this object with it; the guarded pointer turns a late
    // click into nothing.
    QPointer<TableExportEntry> self(this);
    ContextMenuEntry e = ContextMenuEntry::item(label(), Icons::Name::Download, [self] {
        if (self)
            self->exportNow();
    });
    // Worked out when the entry is made; later row changes need a new entry.
    e.visible = !shownRows().isEmpty();
    return e;
}

QList<QModelIndex> TableExportEntry::shownRows() const
{
    QList<QModelIndex> rows;
    const QAbstractItemModel *model = m_view->model();
    if (!model)
        return rows;
    if (auto *tree = qobject_cast<const QTreeView *>(m_view)) {
        // Depth first through the rows shown open, as the tree draws them.
        const auto walk = [&](const QModelIndex &parent, const auto &self) -> void {
            // A hidden row is skipped with its whole subtree. The lambda gets itself as an
            // argument because it cannot name itself.
            for (int r = 0; r < model->rowCount(parent); ++r) {
                if (tree->isRowHidden(r, parent))
                    continue;
                const QModelIndex index = model->index(r, 0, parent);
                rows.append(index);
                if (tree->isExpanded(index))
                    self(index, self);
            }
        };
        walk(QModelIndex(), walk);
        return rows;
    }
    if (auto *table = qobject_cast<const QTableView *>(m_view)) {
        const QHeaderView *vertical = table->verticalHeader();
        // Walks by visual position, so moved rows come out as shown: logical rows 2, 0, 1 on
        // screen are appended in that order.
        for (int visual = 0; visual < vertical->count(); ++visual) {
            const int row = vertical->logicalIndex(visual);
            if (!table->isRowHidden(row))
                rows.append(model->index(row, 0));
        }
        return rows;
    }
    return TableExport::rowsOf(*model);
}

QList<int> TableExportEntry::shownColumns() const
{
    QList<int> columns;
    const QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<const QTableView *>(m_view))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<const QTreeView *>(m_view))
        header = tree->header();
    if (!header) {
        // Views that are neither table nor tree have no header here and export their first column.
        columns.append(0);
        return columns;
    }
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

QByteArray TableExportEntry::csv() const
{
    const QAbstractItemModel *model = m_view->model();
    if (!model)
        return QByteArray();
    const QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<const QTableView *>(m_view))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<const QTreeView *>(m_view))
        header = tree->header();
    // The last argument is false when the header is hidden or missing.
    return TableExport::csv(*model, shownRows(), shownColumns(), header && !header->isHidden());
}

SavedFile TableExportEntry::exportNow()
{
    const SavedFile saved =
        DownloadsFolder(m_downloadsDir).save(TableExport::fileName(m_title, m_clock.now().date()), csv());
    if (!saved.ok) {
        qCWarning(lcTableExport).noquote() << "Export failed:" << saved.error;
        return saved;
    }
    // With the host gone the file is still saved, just without a card.
    if (m_cardHost) {
        // Also true after the old card was destroyed, since QPointer resets itself.
        if (!m_card) {
            m_card = new DownloadCard(m_cardHost);
            m_card->setObjectName(QStringLiteral("tableExportCard"));
        }
        m_card->showSaved(saved.fileName, DownloadCard::Kind::Csv);
    }
    return saved;
}

bool TableExportEntry::viewOpensMenuAt(const QPoint &viewportPos) const
{
    // A DataTable counts only over a row with an id; another view needs the custom menu policy and
    // a valid index under the pointer.
    if (auto *table = qobject_cast<const DataTable *>(m_view))
        return table->rowsHaveMenu() && !table->idAt(viewportPos).isEmpty();
    return m_view->contextMenuPolicy() == Qt::CustomContextMenu && m_view->indexAt(viewportPos).isValid();
}

bool TableExportEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ContextMenu || watched != m_view->viewport())
        return false;
    const QPoint pos = static_cast<QContextMenuEvent *>(event)->pos();
    // False passes the event on to the view, which then shows its own menu.
    if (viewOpensMenuAt(pos))
        return false;
    if (!m_menu)
        m_menu = new ContextMenu(m_view);
    QList<ContextMenuEntry> entries;
    entries.append(entry());
    // Nothing to offer (no rows shown): the event goes on as if the entry were not there.
    return m_menu->popup(m_view->viewport()->mapTo(m_view->window(), pos), entries);
}
