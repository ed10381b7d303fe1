/*
 * Fills the inherited column with four check boxes, each made by flagBox from a caption, a pointer
 * to a PolicyRecord member and an object name. No state is kept here and refill is not overridden,
 * so keeping boxes and record in step is left to PolicyPage.
 */
#include "admin/policies/policypropertiespage.h"

#include <QCheckBox>
#include <QVBoxLayout>

PolicyPropertiesPage::PolicyPropertiesPage(PolicyEditorModel &model, QWidget *parent)
    : PolicyPage(model, parent)
{
    setObjectName(QStringLiteral("propertiesPage"));
    column()->addWidget(flagBox(QStringLiteral("MIS / Intraday"), &PolicyRecord::intradayAllowed,
                                QStringLiteral("intradayAllowedBox")));
    column()->addWidget(flagBox(QStringLiteral("CNC / Overnight"), &PolicyRecord::positionalAllowed,
                                QStringLiteral("positionalAllowedBox")));
    column()->addWidget(flagBox(QStringLiteral("Allow Option Selling"), &PolicyRecord::optionSellingAllowed,
                                QStringLiteral("optionSellingAllowedBox")));
    column()->addWidget(flagBox(QStringLiteral("Negative Balance Protection (NBP)"), &PolicyRecord::enableNBP,
                                QStringLiteral("enableNbpBox")));
    column()->addStretch(1);
}
