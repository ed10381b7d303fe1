#pragma once

#include "model/symbol.h"

#include <QList>
#include <QWidget>

#include <functional>

/// The painted list of search results: display name with an expiry tag, "{exchange} | {tradingsymbol}", and
/// "ADDED" on instruments already listed (those cannot be chosen).
class SymbolResultList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 44;

    explicit SymbolResultList(QWidget *parent = nullptr);

    void setResults(const QList<Symbol> &results, std::function<bool(const Symbol &)> isAdded);
    const QList<Symbol> &results() const { return m_results; }
    bool isAdded(int index) const;
    QRect rowRect(int index) const;
    QSize sizeHint() const override;

    /// The row marked for the keyboard (and under the pointer); -1 for none.
    int highlighted() const { return m_hover; }
    /// Up/Down: marks the next row in that direction that can be chosen; false when there is none.
    bool moveHighlight(int direction);
    /// Enter: chooses the marked row; false when none is marked.
    bool chooseHighlighted();

Q_SIGNALS:
    void chosen(const Symbol &symbol);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int indexAt(const QPoint &pos) const;

    QList<Symbol> m_results;
    QList<bool> m_added;
    int m_hover = -1;
};
