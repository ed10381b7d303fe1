#pragma once

#include <QTableView>

class KitTableModel;
class QTimer;

/// The table of every view: a sticky upper-case header, alternating rows with hover highlight, rows identified by
/// id for clicks, double-clicks and right-clicks, and one full-width line for the loading and empty states.
/// Cells update in place through KitTableModel; nothing is a widget per cell, so 5,000 rows stay smooth.
class DataTable : public QTableView
{
    Q_OBJECT
public:
    explicit DataTable(QWidget *parent = nullptr);

    /// Any table model works; a KitTableModel also gives the column widths and row ids.
    void setModel(QAbstractItemModel *model) override;
    KitTableModel *kitModel() const { return m_kitModel; }

    /// While loading and without rows, the table shows a spinning mark and "Loading...". Rows present are
    /// always shown.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    /// Shown beside the spinning mark while loading without rows ("Loading..." by default).
    void setLoadingMessage(const QString &message);
    /// Shown, upper case, when not loading and without rows ("No data available" by default).
    void setEmptyMessage(const QString &message);
    QString emptyMessage() const { return m_emptyMessage; }
    /// What the state line shows now: the loading message, the upper-case empty message, or nothing when rows are
    /// shown.
    QString stateText() const;

    /// Uniform height of every row (24 by default; taller when cells have a second line).
    void setUniformRowHeight(int px);
    int hoveredRow() const { return m_hoverRow; }
    /// Re-applies the columns' starting widths.
    void applyColumnWidths();
    /// The id of the row under a viewport position, or an empty string.
    QString idAt(const QPoint &viewportPos) const;
    /// Whether rows react to the pointer (a click or double-click handler is connected).
    bool rowsClickable() const;
    /// Whether the view opens a menu on a right-clicked row (a rowRightClicked handler is connected).
    bool rowsHaveMenu() const;

Q_SIGNALS:
    void rowClicked(const QString &id);
    void rowDoubleClicked(const QString &id);
    /// windowPos: the pointer in the window's coordinates, where a ContextMenu can be opened.
    void rowRightClicked(const QString &id, const QPoint &windowPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void setHoverRow(int row);
    void updateRowRect(int row);
    void refreshSpans();
    bool isDataRow(int row) const;
    int dataRows() const;
    QRect stateRect() const;
    void updateSpinner();

    KitTableModel *m_kitModel = nullptr;
    bool m_loading = false;
    QString m_emptyMessage = QStringLiteral("No data available");
    QString m_loadingMessage = QStringLiteral("Loading...");
    int m_hoverRow = -1;
    int m_pressRow = -1;
    int m_spinAngle = 0;
    QTimer *m_spinTimer = nullptr;
};
