#pragma once

#include "admin/policies/policypage.h"

/// The "Trading Limits" section: largest order value, daily loss and open positions, empty for no limit.
class PolicyLimitsPage : public PolicyPage
{
    Q_OBJECT
public:
    PolicyLimitsPage(PolicyEditorModel &model, PolicyVariant variant, QWidget *parent = nullptr);
};
