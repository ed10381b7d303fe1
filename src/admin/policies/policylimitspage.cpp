/*
 * Offers three number fields bound to text members of the form. Loading, typing and refilling are
 * all handled by the base class, so there is no refill() of its own.
 */
#include "admin/policies/policylimitspage.h"

#include "ui/kit/formrows.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PolicyLimitsPage::PolicyLimitsPage(PolicyEditorModel &model, PolicyVariant variant, QWidget *parent)
    : PolicyPage(model, parent)
{
    setObjectName(QStringLiteral("limitsPage"));
    // Only a placeholder, visible while a field is empty; the form then holds an empty text, not
    // this sign.
    const QString infinite = QStringLiteral("∞");
    QGridLayout *g = addGrid();
    FormRows::addRow(g, QStringLiteral("Max Order Val (₹):"),
                     numberField(&PolicyRecord::maxOrderValue, QStringLiteral("maxOrderValueField"), infinite, 2));
    FormRows::addRow(g, QStringLiteral("Daily Loss Limit (₹):"),
                     numberField(&PolicyRecord::dailyLossLimit, QStringLiteral("dailyLossLimitField"), infinite, 2));
    FormRows::addRow(
        g,
        variant == PolicyVariant::Client ? QStringLiteral("Max Open Pos (#):") : QStringLiteral("Max Open Positions:"),
        numberField(&PolicyRecord::maxOpenPositions, QStringLiteral("maxOpenPositionsField"), infinite, 0));
    // Takes the spare height below the rows.
    column()->addStretch(1);
}
