#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;

/// A floating list of choices under a search field (a title, a smaller line under it, a value at the right), drawn
/// over the window's other fields. It never takes the focus: Up, Down, Enter and Escape in the field drive it.
class SuggestionList : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString title;
        QString subtitle;
        QString trailing;
        QString leading; ///< a letter drawn in a round mark before the title (a person's initial); empty: none
    };

    static constexpr int rowHeight = 34;
    static constexpr int maxVisibleRows = 6;

    /// field: the search field it belongs to; parent: the widget it floats in (placed under the field).
    SuggestionList(QLineEdit *field, QWidget *parent);

    void setItems(const QList<Item> &items);
    QList<Item> items() const { return m_items; }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    /// Shows the list (when it has items) placed under its field, or hides it.
    void setShown(bool shown);

Q_SIGNALS:
    void chosen(int row);
    /// Escape in the field while the list was shown.
    void dismissed();
    /// A click in the field, or Down while the list is hidden: the owner may show the list.
    void openRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void place();
    int rowAt(int y) const;
    void ensureVisible(int row);

    QPointer<QLineEdit> m_field;
    QList<Item> m_items;
    int m_current = -1;
    int m_hover = -1;
    int m_first = 0; // first row shown
};
