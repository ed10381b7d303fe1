/*
 * Extends QTableView with row-based hover, clicks and menus, a focus mark, and a state line for
 * loading or no rows. Pointer handlers turn a position into a row, isDataRow() rejects footers and
 * empty space, and idAt() gives the id that the signals carry. Structural changes in the model run
 * one shared handler that resets the hover, rebuilds the spans and starts or stops the spinner.
 * Painting lets the base class draw first and then adds the mark and the state line on top. A
 * model other than KitTableModel leaves m_kitModel null, and the methods then fall back to plain
 * model calls or do nothing.
 */
#include "ui/kit/datatable.h"

#include "app/table/kittablemodel.h"
#include "app/workspace/keymap.h"
#include "ui/kit/kitheaderview.h"
#include "ui/kit/kittabledelegate.h"
#include "ui/kit/theme.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {

// In viewport coordinates and as wide as the viewport, so it also covers space to the right of the
// last column.
QRect rowRect(const DataTable *table, int row)
{
    return QRect(0, table->rowViewportPosition(row), table->viewport()->width(), table->rowHeight(row));
}

/// The menu keys: the current row's menu, opened as a right click at the row's left part opens it.
void openCurrentRowMenu(DataTable *table)
{
    const QModelIndex current = table->currentIndex();
    if (!current.isValid())
        return;
    // Scrolling comes first, because the row's position is read after it and the menu has to open
    // at a visible row.
    table->scrollTo(current);
    // The point is at most 160 px from the left: a viewport 1000 wide gives 160, one 200 wide
    // gives 100.
    const QPoint pos(qMin(table->viewport()->width() / 2, 160), rowRect(table, current.row()).center().y());
    // A footer has no id here, so the menu keys do nothing on it.
    const QString id = table->idAt(pos);
    if (!id.isEmpty())
        Q_EMIT table->rowRightClicked(id, table->viewport()->mapTo(table->window(), pos));
}

/// The keyboard's mark on the current row while the table has the focus: the accent that focused controls carry
/// in the style sheet, as a frame over a faint wash.
void paintFocusRow(QPainter &p, const QRect &row)
{
    QColor wash = Theme::accent();
    wash.setAlpha(22);
    p.fillRect(row, wash);
    p.setPen(QPen(Theme::accent(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(row.adjusted(0, 0, -1, -1));
}

/// The table's keys and focus: the mark follows the focus, the menu keys open the row menu.
class TableKeys : public QObject
{
public:
    explicit TableKeys(DataTable *table)
        : QObject(table)
        , m_table(table)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_table)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // paintEvent() draws the mark only while the table has the focus, so both gaining and
            // losing it must repaint the current row.
            if (const int row = m_table->currentIndex().row(); row >= 0)
                m_table->viewport()->update(rowRect(m_table, row));
            return false;
        case QEvent::KeyPress: {
            const auto b = KeyMap::find(KeyContext::Table, static_cast<QKeyEvent *>(event)->keyCombination());
            // Other keys go on to the table, which moves the current row with the arrows.
            if (!b || b->action != KeyAction::OpenRowMenu)
                return false;
            openCurrentRowMenu(m_table);
            event->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    DataTable *m_table;
};

} // namespace

DataTable::DataTable(QWidget *parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("dataTable"));
    // The new header has to be in place before the horizontalHeader() settings below, which would
    // otherwise go to the one it replaces.
    setHorizontalHeader(new KitHeaderView(this));
    setItemDelegate(new KitTableDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(16);
    verticalHeader()->setDefaultSectionSize(Theme::rowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    setShowGrid(false);
    setAlternatingRowColors(false);
    // Nothing gets selected; the current index alone tells which row the keyboard is on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the table for the next control; the arrow keys move inside it.
    setTabKeyNavigation(false);
    installEventFilter(new TableKeys(this));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Theme::surface());
    viewport()->setPalette(pal);
    verticalScrollBar()->setSingleStep(Theme::rowHeight);

    m_spinTimer = new QTimer(this);
    m_spinTimer->setInterval(60);
    connect(m_spinTimer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 60 ms make one turn in 720 ms. Only the state line's band
        // is repainted.
        m_spinAngle = (m_spinAngle + 30) % 360;
        viewport()->update(stateRect());
    });
}

void DataTable::setModel(QAbstractItemModel *model)
{
    // Without this, a model that lives on after being replaced would still reset this table's
    // hover and spans.
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    m_kitModel = qobject_cast<KitTableModel *>(model);
    if (selectionModel()) {
        // The focus mark moves with the keyboard's row.
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current, const QModelIndex &previous) {
                    // The mark spans the whole row, so the full rows left and entered are
                    // repainted, not just the two cells.
                    for (const QModelIndex &i : {previous, current})
                        if (i.isValid())
                            viewport()->update(rowRect(this, i.row()));
                });
    }
    m_hoverRow = -1;
    if (model) {
        auto structural = [this] {
            // Row numbers may have shifted, so the old hover could point at another row; the next
            // mouse move sets it again.
            m_hoverRow = -1;
            refreshSpans();
            updateSpinner();
            // Rows that arrive while the keyboard waits in the table: it starts on the first.
            if (hasFocus() && !currentIndex().isValid() && dataRows() > 0)
                setCurrentIndex(this->model()->index(0, 0));
            viewport()->update();
        };
        connect(model, &QAbstractItemModel::modelReset, this, structural);
        connect(model, &QAbstractItemModel::rowsInserted, this, structural);
        connect(model, &QAbstractItemModel::rowsRemoved, this, structural);
        connect(model, &QAbstractItemModel::layoutChanged, this, structural);
    }
    if (m_kitModel)
        connect(m_kitModel, &KitTableModel::columnsConfigured, this, &DataTable::applyColumnWidths);
    applyColumnWidths();
    refreshSpans();
    updateSpinner();
}

void DataTable::applyColumnWidths()
{
    if (!m_kitModel)
        return;
    const QList<KitColumn> &cols = m_kitModel->columns();
    for (int i = 0; i < cols.size(); ++i) {
        horizontalHeader()->setSectionResizeMode(i, cols[i].stretch ? QHeaderView::Stretch : QHeaderView::Interactive);
        // Stretched columns share the width that is left, so a fixed width is set only for the
        // others.
        if (!cols[i].stretch)
            setColumnWidth(i, cols[i].width);
    }
}

void DataTable::refreshSpans()
{
    if (!m_kitModel)
        return;
    // Spans are stored by row number, so they are cleared and rebuilt from the model's present
    // rows. With fewer than two columns there is nothing to join.
    clearSpans();
    const int rows = m_kitModel->rowCount();
    const int cols = m_kitModel->columnCount();
    if (cols < 2)
        return;
    for (int r = 0; r < rows; ++r)
        if (!m_kitModel->rowAt(r).spanText.isEmpty())
            setSpan(r, 0, 1, cols);
}

void DataTable::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    updateSpinner();
    viewport()->update();
}

void DataTable::setLoadingMessage(const QString &message)
{
    m_loadingMessage = message;
    viewport()->update();
}

void DataTable::setEmptyMessage(const QString &message)
{
    m_emptyMessage = message;
    viewport()->update();
}

void DataTable::setUniformRowHeight(int px)
{
    verticalHeader()->setDefaultSectionSize(px);
    // One scroll step stays one row high.
    verticalScrollBar()->setSingleStep(px);
}

int DataTable::dataRows() const
{
    if (m_kitModel)
        return m_kitModel->dataRowCount();
    return model() ? model()->rowCount() : 0;
}

QString DataTable::stateText() const
{
    if (dataRows() > 0)
        return QString();
    // Loading wins over empty, and its message keeps its own case.
    return m_loading ? m_loadingMessage : m_emptyMessage.toUpper();
}

QRect DataTable::stateRect() const
{
    // The one place that fixes the band's size, used for painting and for the spinner's repaints.
    return QRect(0, 0, viewport()->width(), 44);
}

void DataTable::updateSpinner()
{
    const bool spin = m_loading && dataRows() == 0;
    // A running timer is left alone, since starting it again would restart its interval and delay
    // the next step.
    if (spin && !m_spinTimer->isActive())
        m_spinTimer->start();
    else if (!spin)
        m_spinTimer->stop();
}

bool DataTable::isDataRow(int row) const
{
    // rowAt() gives -1 below the last row, which ends here.
    if (row < 0 || !model() || row >= model()->rowCount())
        return false;
    return !m_kitModel || m_kitModel->rowKind(row) != KitTableModel::RowKind::Footer;
}

QString DataTable::idAt(const QPoint &viewportPos) const
{
    const int row = rowAt(viewportPos.y());
    if (!isDataRow(row))
        return QString();
    if (m_kitModel)
        return m_kitModel->rowId(row);
    const QVariant id = model()->index(row, 0).data(KitTableModel::IdRole);
    // A model without ids uses the row number, so row 3 becomes "3"; such an id holds only until
    // rows are moved, added or removed.
    return id.isValid() ? id.toString() : QString::number(row);
}

bool DataTable::rowsClickable() const
{
    // Asked anew at each mouse move, so the pointing hand follows handlers connected or
    // disconnected later.
    return isSignalConnected(QMetaMethod::fromSignal(&DataTable::rowClicked)) ||
        isSignalConnected(QMetaMethod::fromSignal(&DataTable::rowDoubleClicked));
}

bool DataTable::rowsHaveMenu() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&DataTable::rowRightClicked));
}

void DataTable::updateRowRect(int row)
{
    if (row < 0)
        return;
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void DataTable::setHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    // The rows left and entered are both repainted; -1 on either side is skipped by
    // updateRowRect().
    updateRowRect(m_hoverRow);
    m_hoverRow = row;
    updateRowRect(m_hoverRow);
}

void DataTable::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint().y());
    const int hover = isDataRow(row) ? row : -1;
    setHoverRow(hover);
    viewport()->setCursor(hover >= 0 && rowsClickable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTableView::mouseMoveEvent(event);
}

void DataTable::mousePressEvent(QMouseEvent *event)
{
    // Other buttons store -1, so only a left press can begin a click.
    m_pressRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint().y()) : -1;
    QTableView::mousePressEvent(event);
}

void DataTable::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint().y());
    const int pressed = m_pressRow;
    m_pressRow = -1;
    QTableView::mouseReleaseEvent(event);
    // A click needs press and release on the same row. If both fall below the last row, -1 equals
    // -1, and isDataRow() stops it. The signal comes after the base class has finished, so a
    // handler may change the model.
    if (event->button() == Qt::LeftButton && row == pressed && isDataRow(row))
        Q_EMIT rowClicked(idAt(event->position().toPoint()));
}

void DataTable::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    const int row = rowAt(event->position().toPoint().y());
    // The first click of the pair has already emitted rowClicked(), so a view connected to both
    // signals gets both.
    if (event->button() == Qt::LeftButton && isDataRow(row))
        Q_EMIT rowDoubleClicked(idAt(event->position().toPoint()));
}

void DataTable::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key belongs to the current row, wherever the pointer is.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        openCurrentRowMenu(this);
        return;
    }
    const QPoint pos = event->pos(); // viewport coordinates
    const int row = rowAt(pos.y());
    if (!isDataRow(row)) {
        // Ignoring the event passes it to the parent widget, which may have a menu of its own.
        event->ignore();
        return;
    }
    event->accept();
    // The position is relative to the viewport, while ContextMenu::popup() expects window
    // coordinates.
    Q_EMIT rowRightClicked(idAt(pos), viewport()->mapTo(window(), pos));
}

bool DataTable::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        // No further move event comes once the pointer has left, so the highlight is removed here.
        setHoverRow(-1);
        viewport()->unsetCursor();
    }
    return QTableView::viewportEvent(event);
}

void DataTable::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // This painter ends with the block, because a second one must not be opened on the viewport
    // while it is active.
    if (const int row = currentIndex().row(); hasFocus() && isDataRow(row)) {
        QPainter p(viewport());
        paintFocusRow(p, QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
    }
    const QString state = stateText();
    if (state.isEmpty())
        return;
    QPainter p(viewport());
    const QRect band = stateRect();
    p.fillRect(band, Theme::surface());
    p.fillRect(QRect(band.left(), band.bottom(), band.width(), 1), Theme::borderLight());
    QFont f = Theme::font(Theme::smallFontPx, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    p.setFont(f);
    p.setPen(Theme::textMuted());
    const QFontMetrics fm(f);
    if (m_loading) {
        const int spin = 13;
        const int gap = 8;
        // Mark, gap and text are centred as one group. In a viewport 600 wide, a text of 79 px
        // gives w = 13 + 8 + 79 = 100 and x = 299 - 50 = 249, so the text starts at 270.
        const int w = spin + gap + fm.horizontalAdvance(state);
        const int x = band.center().x() - w / 2;
        Theme::paintSpinner(p, QRectF(x, band.center().y() - spin / 2.0, spin, spin), m_spinAngle, Theme::accent());
        p.drawText(QRect(x + spin + gap, band.top(), w, band.height()), Qt::AlignVCenter | Qt::AlignLeft, state);
    } else {
        p.drawText(band, Qt::AlignCenter, state);
    }
}
