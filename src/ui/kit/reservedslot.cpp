#include "ui/kit/reservedslot.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

ReservedSlot::ReservedSlot(const QList<QLabel *> &lines, QWidget *parent)
    : QWidget(parent)
    , m_lines(lines)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    for (QLabel *line : lines)
        lay->addWidget(line);
    lay->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A minimum rather than a size hint: a layout asks a widget's own layout for its height and passes hints by.
    setMinimumHeight(reservedHeight());
}

int ReservedSlot::reservedHeight() const
{
    int height = 0;
    for (QLabel *line : m_lines) {
        line->ensurePolished(); // a style sheet's font size, padding and border count
        // A style sheet's padding and border arrive as the label's contents margins.
        const QMargins m = line->contentsMargins();
        height = std::max(height, line->fontMetrics().height() + m.top() + m.bottom() + 2 * line->margin());
    }
    return height;
}

void ReservedSlot::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        setMinimumHeight(reservedHeight());
}
