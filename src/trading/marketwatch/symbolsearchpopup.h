#pragma once

#include "model/symbol.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class SymbolResultList;
class SymbolSearch;

/// The result list under the search field (320 pixels wide, at most 400 high) with the exchange filter buttons,
/// drawn inside the main window above everything else.
class SymbolSearchPopup : public QFrame
{
    Q_OBJECT
public:
    static constexpr int popupWidth = 320;
    static constexpr int maxHeight = 400;

    /// `window`: the widget it floats in; `isAdded` tells the instruments already listed.
    SymbolSearchPopup(SymbolSearch *search, std::function<bool(const Symbol &)> isAdded, QWidget *window);

    /// Places the list under `anchor` (kept inside the window) and shows it.
    void showUnder(QWidget *anchor);
    /// Re-reads results, filter and the listed instruments.
    void refresh();

    SymbolResultList *list() const { return m_list; }
    QAbstractButton *exchangeButton(const QString &exchange) const;
    /// What the list says without results: title and detail; empty while results are shown.
    QStringList emptyTexts() const;
    /// The keyboard: marks the next result that can be chosen in that direction and scrolls it into view.
    bool moveHighlight(int direction);
    /// Chooses the marked result; false when none is marked.
    bool chooseHighlighted();

Q_SIGNALS:
    void chosen(const Symbol &symbol);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    QPointer<SymbolSearch> m_search;
    std::function<bool(const Symbol &)> m_isAdded;
    QList<QAbstractButton *> m_buttons;
    QScrollArea *m_scroll = nullptr;
    SymbolResultList *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyDetail = nullptr;
    QPointer<QWidget> m_anchor;
};
