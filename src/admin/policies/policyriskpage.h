#pragma once

#include "admin/policies/policypage.h"

class ChoiceCard;

/// The "Risk Controls" section: the anti-scalping hold time, the maintenance margin and the deduction type, each
/// with its tag and presets.
class PolicyRiskPage : public PolicyPage
{
    Q_OBJECT
public:
    explicit PolicyRiskPage(PolicyEditorModel &model, QWidget *parent = nullptr);

    void refill() override;

private:
    QWidget *buildHoldTime();
    QWidget *buildMaintenance();
    QWidget *buildDeduction();
    static QWidget *block(const QString &heading, const QString &line, QLabel *tag, QWidget *body);

    QLabel *m_holdTag = nullptr;
    QList<QPair<QPushButton *, int>> m_holdPresets;
    QLabel *m_marginTag = nullptr;
    QList<QPair<QPushButton *, QString>> m_marginPresets;
    QLabel *m_deductionTag = nullptr;
    ChoiceCard *m_equity = nullptr;
    ChoiceCard *m_balance = nullptr;
};
