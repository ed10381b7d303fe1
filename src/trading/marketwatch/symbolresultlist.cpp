/*
 * Paints search results as rows of equal height and turns mouse and keyboard picks into the chosen
 * signal. setResults stores the symbols and one added flag per row; painting, hit testing and
 * keyboard moves then use both lists with the same index. Mouse and keyboard share a single marked
 * row, so whichever moved last decides what chooseHighlighted picks. Rows flagged as added ignore
 * clicks and are skipped by the keyboard.
 */
#include "trading/marketwatch/symbolresultlist.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
// Draws with the font already set on the painter and leaves pen and brush changed, so callers set
// the font first and their own pen afterwards.
void paintTag(QPainter &p, const QRect &r, const QString &text, const QColor &fg, const QColor &bg)
{
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(r), 2, 2);
    p.setPen(fg);
    p.drawText(r, Qt::AlignCenter, text);
}
} // namespace

SymbolResultList::SymbolResultList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("marketWatchSearchResultList"));
    setMouseTracking(true);
    // Qt does not clear the background for an opaque widget, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The added flags are a snapshot: isAdded runs once per symbol here, and a later change shows only
// after another call. An empty function leaves every row choosable.
void SymbolResultList::setResults(const QList<Symbol> &results, std::function<bool(const Symbol &)> isAdded)
{
    m_results = results;
    m_added.clear();
    for (const Symbol &s : m_results)
        m_added.append(isAdded && isAdded(s));
    // The old index could point at a different symbol in the new list.
    m_hover = -1;
    updateGeometry();
    resize(width(), sizeHint().height());
    update();
}

bool SymbolResultList::isAdded(int index) const
{
    // An index out of range also gives false, so callers check the range themselves before they
    // read m_results.
    return index >= 0 && index < m_added.size() && m_added.at(index);
}

QRect SymbolResultList::rowRect(int index) const
{
    return QRect(0, index * rowHeight, width(), rowHeight);
}

QSize SymbolResultList::sizeHint() const
{
    return QSize(300, int(m_results.size()) * rowHeight);
}

int SymbolResultList::indexAt(const QPoint &pos) const
{
    // Division rounds toward zero, so y = -10 would land on row 0; the test for a negative y rules
    // that out. With 44 pixel rows, y = 100 gives row 2.
    const int i = pos.y() / rowHeight;
    return pos.y() >= 0 && i < m_results.size() ? i : -1;
}

void SymbolResultList::mouseMoveEvent(QMouseEvent *event)
{
    const int i = indexAt(event->position().toPoint());
    if (i != m_hover) {
        m_hover = i;
        setCursor(i >= 0 && !isAdded(i) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

bool SymbolResultList::moveHighlight(int direction)
{
    const int step = direction < 0 ? -1 : 1;
    // With nothing marked, Down starts at row 0 (-1 + 1) and Up at the last row. The search does
    // not wrap: at the end it returns false and the old mark stays.
    for (int i = m_hover < 0 && step < 0 ? int(m_results.size()) - 1 : m_hover + step; i >= 0 && i < m_results.size();
         i += step) {
        if (!isAdded(i)) {
            m_hover = i;
            update();
            return true;
        }
    }
    return false;
}

bool SymbolResultList::chooseHighlighted()
{
    // The pointer can mark an added row too, so the flag is checked again here.
    if (m_hover < 0 || m_hover >= m_results.size() || isAdded(m_hover))
        return false;
    const Symbol symbol = m_results.at(m_hover); // the receiver may replace the results
    Q_EMIT chosen(symbol);
    return true;
}

void SymbolResultList::leaveEvent(QEvent *)
{
    m_hover = -1;
    update();
}

void SymbolResultList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int i = indexAt(event->position().toPoint());
    if (i >= 0 && !isAdded(i)) {
        const Symbol symbol = m_results.at(i); // the receiver may replace the results
        Q_EMIT chosen(symbol);
    }
}

void SymbolResultList::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Theme::surface());
    p.setRenderHint(QPainter::Antialiasing);
    const QFont bold = Theme::font(Theme::fontPx, true);
    const QFont small = Theme::font(Theme::smallFontPx);
    const QFont tagFont = Theme::font(9, true);
    const QFontMetrics boldFm(bold);
    const QFontMetrics tagFm(tagFont);
    // Only rows touched by the exposed area are painted: top 100 and bottom 200 give rows 2 to 4.
    // An empty list makes last -1 and the loop does not run.
    const int first = std::max(0, event->rect().top() / rowHeight);
    const int last = std::min(int(m_results.size()) - 1, event->rect().bottom() / rowHeight);
    for (int i = first; i <= last; ++i) {
        const Symbol &s = m_results.at(i);
        const QRect r = rowRect(i);
        const bool added = isAdded(i);
        if (i == m_hover && !added)
            p.fillRect(r, Theme::hover());
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());

        // The right edge left for text. The tag or the plus icon moves it inwards, so long names
        // are cut before they reach either.
        int right = r.right() - 10;
        if (added) {
            const QString tag = QStringLiteral("ADDED");
            const int w = tagFm.horizontalAdvance(tag) + 12;
            p.setFont(tagFont);
            paintTag(p, QRect(right - w, r.center().y() - 8, w, 16), tag, Theme::profit(), Theme::profitSoft());
            right -= w + 8;
        } else if (i == m_hover) {
            Icons::paint(p, QRectF(right - 14, r.center().y() - 7, 14, 14), Icons::Name::Plus, Theme::accent());
            right -= 22;
        }

        const int left = r.left() + 10;
        const QRect line1(left, r.top() + 5, right - left, 18);
        const QRect line2(left, r.top() + 23, right - left, 15);
        QString expiry = s.expiry.trimmed();
        const int tagWidth = expiry.isEmpty() ? 0 : tagFm.horizontalAdvance(expiry) + 10;
        // Room for the expiry tag is taken off before the name is cut: a 280 pixel line with a 50
        // pixel tag leaves 224.
        const QString name = boldFm.elidedText(s.displayName(), Qt::ElideRight,
                                               std::max(20, line1.width() - (tagWidth ? tagWidth + 6 : 0)));
        p.setFont(bold);
        p.setPen(added ? Theme::textMuted() : Theme::text());
        p.drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, name);
        if (tagWidth) {
            // The tag follows the name as drawn, so the cut text is measured, not the full one.
            const int x = line1.left() + boldFm.horizontalAdvance(name) + 6;
            p.setFont(tagFont);
            paintTag(p, QRect(x, line1.center().y() - 7, tagWidth, 15), expiry, Theme::accent(), Theme::accentSoft());
        }
        p.setFont(small);
        p.setPen(Theme::textMuted());
        p.drawText(line2, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(small).elidedText(QStringLiteral("%1 | %2").arg(s.exchange, s.tradingsymbol),
                                                  Qt::ElideRight, line2.width()));
    }
}
