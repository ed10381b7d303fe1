/*
 * Stores "no date" as the edit's minimum date, for which Qt shows the special value text, here the
 * placeholder. User edits arrive through dateChanged and leave as valueChanged. setValue()
 * bypasses that path, and m_last holds the value last reported or set.
 */
#include "ui/kit/datefield.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// The field's floor stands for "no date"; real dates start the day after.
const QDate kEmpty(2000, 1, 1);
} // namespace

DateField::DateField(const QString &placeholder, QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
    // Has to come before the calendarWidget() calls below, which return null without the popup.
    setCalendarPopup(true);
    setMinimumDate(kEmpty);
    setSpecialValueText(placeholder);
    setDate(kEmpty);
    setMinimumWidth(118);
    // an empty field opens its calendar on today's month, not on the floor's
    calendarWidget()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        const QDate now = value();
        if (now == m_last)
            return;
        m_last = now;
        Q_EMIT valueChanged(now);
    });
}

QDate DateField::value() const
{
    return date() == kEmpty ? QDate() : date();
}

void DateField::setValue(const QDate &date)
{
    // Setting a value from code must not look like a user's choice, so no signal goes out; m_last
    // is then updated by hand because the blocked lambda cannot do it.
    const QSignalBlocker block(this);
    setDate(date.isValid() ? date : kEmpty);
    m_last = value();
}

bool DateField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == calendarWidget() && event->type() == QEvent::Show && value().isNull()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        (lineEdit()->selectedText() == lineEdit()->text() || value().isNull())) {
        // Signals are not blocked here, so clearing a picked date reports an invalid one; on an
        // empty field nothing changes and the key is swallowed.
        setDate(kEmpty);
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}
