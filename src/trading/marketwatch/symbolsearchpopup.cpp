/*
 * Floats search results under an anchor widget, inside the window that is its parent. The
 * constructor builds a filter row, a scrolling list and a notice for empty results, and connects
 * the search's signals to refresh. That method copies the search state into the widgets, shows
 * either list or notice, and then sets the size. A filter click only tells the search, which holds
 * the chosen exchange. showUnder remembers the anchor so that a later change of size can place the
 * popup again.
 */
#include "trading/marketwatch/symbolsearchpopup.h"

#include "app/trading/symbolsearch.h"
#include "trading/marketwatch/symbolresultlist.h"
#include "ui/kit/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kFilterRowHeight = 36;
constexpr int kEmptyHeight = 64;
} // namespace

SymbolSearchPopup::SymbolSearchPopup(SymbolSearch *search, std::function<bool(const Symbol &)> isAdded, QWidget *window)
    : QFrame(window)
    , m_search(search)
    , m_isAdded(std::move(isAdded))
{
    setObjectName(QStringLiteral("marketWatchSearchResults"));
    setAttribute(Qt::WA_StyledBackground, false);

    auto *outer = new QVBoxLayout(this);
    // One pixel on each side keeps the children off the frame line that paintEvent draws.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    auto *filters = new QWidget(this);
    filters->setFixedHeight(kFilterRowHeight);
    auto *fl = new QHBoxLayout(filters);
    fl->setContentsMargins(8, 0, 8, 0);
    fl->setSpacing(4);
    // A button group is exclusive by default: checking one button unchecks the one before.
    auto *group = new QButtonGroup(this);
    for (const QString &exchange : SymbolSearch::exchanges()) {
        auto *b = new QPushButton(exchange, filters);
        b->setObjectName(QStringLiteral("marketWatchExchange") + exchange);
        b->setProperty("mwExchange", true);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        // A click on a filter leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setChecked(search && search->exchange() == exchange);
        group->addButton(b);
        fl->addWidget(b);
        m_buttons.append(b);
        // The exchange is captured as a copy because the loop variable ends with its iteration.
        // clicked, unlike toggled, is not sent by setChecked, so refresh can set the buttons
        // without calling setExchange again.
        connect(b, &QPushButton::clicked, this, [this, exchange] {
            if (m_search)
                m_search->setExchange(exchange);
        });
    }
    fl->addStretch(1);
    outer->addWidget(filters);
    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Theme::borderLight());
    line->setPalette(pal);
    outer->addWidget(line);

    // Created without a parent; setWidget below hands ownership to the scroll area.
    m_list = new SymbolResultList;
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_list);
    outer->addWidget(m_scroll, 1);

    m_empty = new QWidget(this);
    m_empty->setFixedHeight(kEmptyHeight);
    auto *el = new QVBoxLayout(m_empty);
    el->setContentsMargins(10, 10, 10, 10);
    el->setSpacing(2);
    m_emptyTitle = new QLabel(m_empty);
    m_emptyTitle->setObjectName(QStringLiteral("marketWatchSearchEmptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setFont(Theme::font(Theme::fontPx, true));
    m_emptyDetail = new QLabel(m_empty);
    m_emptyDetail->setObjectName(QStringLiteral("marketWatchSearchEmptyDetail"));
    m_emptyDetail->setAlignment(Qt::AlignCenter);
    m_emptyDetail->setFont(Theme::font(Theme::smallFontPx));
    QPalette mp = m_emptyTitle->palette();
    mp.setColor(QPalette::WindowText, Theme::textMuted());
    m_emptyTitle->setPalette(mp);
    m_emptyDetail->setPalette(mp);
    el->addWidget(m_emptyTitle);
    el->addWidget(m_emptyDetail);
    outer->addWidget(m_empty);

    connect(m_list, &SymbolResultList::chosen, this, &SymbolSearchPopup::chosen);
    if (search) {
        connect(search, &SymbolSearch::resultsChanged, this, &SymbolSearchPopup::refresh);
        connect(search, &SymbolSearch::exchangeChanged, this, &SymbolSearchPopup::refresh);
    }
    // An explicit hide keeps the popup from appearing together with its parent window; showUnder
    // is what shows it.
    hide();
}

QAbstractButton *SymbolSearchPopup::exchangeButton(const QString &exchange) const
{
    for (QAbstractButton *b : m_buttons) {
        if (b->text() == exchange)
            return b;
    }
    return nullptr;
}

QStringList SymbolSearchPopup::emptyTexts() const
{
    // isHidden reads the notice's own state, so the answer also holds while the popup itself is
    // not on screen.
    if (m_empty->isHidden())
        return {};
    return {m_emptyTitle->text(), m_emptyDetail->text()};
}

void SymbolSearchPopup::refresh()
{
    // The search is held by a guarded pointer, which turns null if the search is destroyed first;
    // the last contents then stay.
    if (!m_search)
        return;
    // An exclusive group refuses to uncheck its checked button, so the switch happens when the
    // loop reaches the matching one.
    for (QAbstractButton *b : std::as_const(m_buttons))
        b->setChecked(b->text() == m_search->exchange());
    const QList<Symbol> shown = m_search->visibleResults();
    m_list->setResults(shown, m_isAdded);
    m_emptyTitle->setText(m_search->emptyTitle());
    m_emptyDetail->setText(m_search->emptyDetail());
    m_empty->setVisible(shown.isEmpty());
    m_scroll->setVisible(!shown.isEmpty());
    relayout();
}

void SymbolSearchPopup::relayout()
{
    const int rows = m_list->results().size();
    const int content = rows ? rows * SymbolResultList::rowHeight : kEmptyHeight;
    // Filter row, separator line, content and the two margins: 8 rows give 36 + 1 + 352 + 2 = 391,
    // while 9 rows would give 435 and are capped at 400, where the list scrolls. The empty notice
    // gives 103.
    const int h = std::min(maxHeight, kFilterRowHeight + 1 + content + 2);
    setFixedSize(popupWidth, h);
    // showUnder also shows the popup, so a hidden one must not get there from a refresh.
    if (m_anchor && isVisible())
        showUnder(m_anchor);
}

void SymbolSearchPopup::showUnder(QWidget *anchor)
{
    m_anchor = anchor;
    QWidget *host = parentWidget();
    if (!anchor || !host)
        return;
    QPoint at = anchor->mapTo(host, QPoint(0, anchor->height() + 3));
    // In a window 1000 wide the popup's x stays between 4 and 676. The inner max keeps the upper
    // bound from falling below 4 in a narrow window, which std::clamp does not allow.
    at.setX(std::clamp(at.x(), 4, std::max(4, host->width() - width() - 4)));
    move(at);
    raise();
    show();
}

void SymbolSearchPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::surface());
    p.setPen(Theme::border());
    // A one pixel outline reaches one pixel past the rectangle's size, so it is shrunk to keep the
    // right and bottom edges inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool SymbolSearchPopup::moveHighlight(int direction)
{
    if (!m_list->moveHighlight(direction))
        return false;
    const QRect r = m_list->rowRect(m_list->highlighted());
    // The centre of the row with a margin of half its height brings the whole row into view, not
    // just its middle.
    m_scroll->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2);
    return true;
}

bool SymbolSearchPopup::chooseHighlighted()
{
    return m_list->chooseHighlighted();
}
