#pragma once

#include "admin/policies/policypage.h"

/// The "Option Selling" section: whether selling options is open, and the margins per lot for NFO and MCX options.
class PolicyOptionPage : public PolicyPage
{
    Q_OBJECT
public:
    explicit PolicyOptionPage(PolicyEditorModel &model, QWidget *parent = nullptr);

    void refill() override;

private:
    QLabel *m_status = nullptr;
    QWidget *m_margins = nullptr;
};
