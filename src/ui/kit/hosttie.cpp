#include "ui/kit/hosttie.h"

#include <QEvent>
#include <QWidget>

HostTie::HostTie(QWidget *floating, QWidget *host)
    : QObject(floating)
    , m_host(host)
{
    setObjectName(QStringLiteral("hostTie"));
    if (!host || host == floating)
        return;
    host->installEventFilter(this);
    // Deleting the floating widget deletes this tie too, which is safe from inside the signal.
    connect(host, &QObject::destroyed, this, [floating] {
        floating->hide();
        delete floating;
    });
}

QWidget *HostTie::hostWindow() const
{
    return m_host ? m_host->window() : nullptr;
}

bool HostTie::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        switch (event->type()) {
        case QEvent::Hide:
            // A minimized window hides spontaneously and comes back as it was: nothing to follow.
            if (!event->spontaneous())
                Q_EMIT hostHidden();
            break;
        case QEvent::Show:
            if (!event->spontaneous())
                Q_EMIT hostShown();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            Q_EMIT hostGeometryChanged();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
