#pragma once

#include "app/banks/gatewayformmodel.h"
#include "ui/kit/dialogwindow.h"

#include <QHash>

class BankManagerModel;
class ChoiceSwitch;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

/// The Bank Manager's gateway form: a 400 px dialog with the Bank / UPI switch, the fields of the chosen type and
/// the "Gateway Active for Deposits" box. It closes itself once the gateway is stored and deletes itself when
/// closed; a refusal leaves it open (the view shows the alert).
class GatewayFormWindow : public DialogWindow
{
    Q_OBJECT
public:
    GatewayFormWindow(QWidget *host, RestClient &rest, BankManagerModel &list, std::optional<PaymentGateway> editing,
                      int animationMs = defaultAnimationMs);

    GatewayFormModel *model() const { return m_model; }
    QLineEdit *field(GatewayFormModel::Field field) const { return m_fields.value(int(field)); }

private:
    QWidget *buildContent();
    QLineEdit *addField(QGridLayout *grid, GatewayFormModel::Field field, const QString &objectName);
    void showType();
    void showMissing(GatewayFormModel::Field field);

    GatewayFormModel *m_model;
    ChoiceSwitch *m_type = nullptr;
    QHash<int, QLineEdit *> m_fields;
    QHash<int, QLabel *> m_captions;
    QLabel *m_missing = nullptr;
    QCheckBox *m_active = nullptr;
};
