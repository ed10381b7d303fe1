/*
 * Lets the user choose a flat or percentage fee and type its rate, writing each change to the
 * shared editor model at once. Both kinds of edit end in refreshUnit(), which reads the model back
 * to choose the unit and the estimate, so the model has to be written before it runs.
 */
#include "admin/policies/policybrokeragepage.h"

#include "app/policies/policyeditormodel.h"
#include "app/policies/policytext.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/formrows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

PolicyBrokeragePage::PolicyBrokeragePage(PolicyEditorModel &model, PolicyVariant variant, QWidget *parent)
    : PolicyPage(model, parent)
    , m_variant(variant)
{
    setObjectName(QStringLiteral("brokeragePage"));
    QGridLayout *g = addGrid();
    m_type = new ChoiceSwitch({{QStringLiteral("FLAT"), QStringLiteral("Flat (₹ / order)"), KitTone::Accent},
                               {QStringLiteral("PERCENT"), QStringLiteral("Percent (% of val)"), KitTone::Accent}});
    m_type->setObjectName(QStringLiteral("feeModel"));
    connect(m_type, &ChoiceSwitch::chosen, this, [this](const QString &type) {
        m_model.setText(&PolicyRecord::brokerageType, type);
        refreshUnit();
    });
    FormRows::addRow(g, QStringLiteral("Fee Model:"), m_type);

    m_rate = numberField(&PolicyRecord::brokerageValue, QStringLiteral("rateField"), QStringLiteral("0"), 4);
    // numberField() has already connected its own textEdited handler, and slots run in connection
    // order, so the model holds the new rate by the time refreshUnit() reads it.
    connect(m_rate, &QLineEdit::textEdited, this, &PolicyBrokeragePage::refreshUnit);
    FormRows::addRow(g, QStringLiteral("Rate:"), m_rate);
    // The row just added is the last one, so its label sits in column 0 of rowCount() - 1; this
    // lookup must come before the next addRow().
    m_rateLabel = qobject_cast<QLabel *>(g->itemAtPosition(g->rowCount() - 1, 0)->widget());

    if (variant == PolicyVariant::Client) {
        m_estimateRow = new QWidget;
        auto *el = new QHBoxLayout(m_estimateRow);
        el->setContentsMargins(0, 0, 0, 0);
        auto *caption = new QLabel(QStringLiteral("Est. per ₹1 Cr turnover"));
        caption->setProperty("kitRole", "hint");
        m_estimate = new QLabel;
        m_estimate->setObjectName(QStringLiteral("perCroreEstimate"));
        m_estimate->setProperty("kitRole", "tag");
        el->addWidget(caption);
        el->addWidget(m_estimate);
        el->addStretch(1);
        FormRows::addRow(g, QString(), m_estimateRow);
    }
    column()->addStretch(1);
    refill();
}

void PolicyBrokeragePage::refill()
{
    PolicyPage::refill();
    // The switch is not among the fields the base class binds, so it is filled here.
    m_type->setValue(m_model.form().brokerageType);
    refreshUnit();
}

void PolicyBrokeragePage::refreshUnit()
{
    const bool percent = m_model.form().isPercent();
    const QString unit = percent ? QStringLiteral("%") : QStringLiteral("₹");
    if (m_variant == PolicyVariant::Client)
        m_rateLabel->setText(QStringLiteral("Rate (%1):").arg(unit));
    else
        FormRows::setUnit(m_rate, unit);
    // Null in the margins variant, where the estimate row is not built.
    if (m_estimateRow) {
        m_estimateRow->setVisible(percent);
        m_estimate->setText(PolicyText::perCroreEstimate(m_model.form().brokerageValue));
    }
}
