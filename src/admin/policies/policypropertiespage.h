#pragma once

#include "admin/policies/policypage.h"

/// The "Properties" section: intraday, overnight, option selling and negative balance protection.
class PolicyPropertiesPage : public PolicyPage
{
    Q_OBJECT
public:
    explicit PolicyPropertiesPage(PolicyEditorModel &model, QWidget *parent = nullptr);
};
