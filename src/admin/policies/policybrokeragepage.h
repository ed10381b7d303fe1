#pragma once

#include "admin/policies/policypage.h"

class ChoiceSwitch;

/// The "Brokerage" section: the fee model and its rate, and for a percentage the cost per ₹1 Cr of turnover.
class PolicyBrokeragePage : public PolicyPage
{
    Q_OBJECT
public:
    PolicyBrokeragePage(PolicyEditorModel &model, PolicyVariant variant, QWidget *parent = nullptr);

    void refill() override;

private:
    void refreshUnit();

    PolicyVariant m_variant;
    ChoiceSwitch *m_type = nullptr;
    QLineEdit *m_rate = nullptr;
    QLabel *m_rateLabel = nullptr;
    QWidget *m_estimateRow = nullptr;
    QLabel *m_estimate = nullptr;
};
