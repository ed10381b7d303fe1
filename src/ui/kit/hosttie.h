#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

/// Binds a widget that floats on a window (an overlay layer, a menu, a floating window, a card column) to the
/// widget that opened it: when that host is destroyed the floating widget is hidden and deleted with it, whatever
/// the host's owner forgets, and it is told when the host is hidden or shown again by the program.
class HostTie : public QObject
{
    Q_OBJECT
public:
    /// The tie becomes a child of `floating`. With a null host nothing is tied.
    HostTie(QWidget *floating, QWidget *host);

    QWidget *host() const { return m_host; }
    /// The window the host is in now (it may have moved to another since the tie was made), or nullptr.
    QWidget *hostWindow() const;

Q_SIGNALS:
    /// The host, or one of its ancestors, was hidden (not by minimizing the window).
    void hostHidden();
    void hostShown();
    /// The host moved or changed its size.
    void hostGeometryChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_host;
};
