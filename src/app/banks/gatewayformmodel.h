#pragma once

#include "app/banks/paymentgateway.h"
#include "app/editors/editormodel.h"

#include <QList>

#include <optional>

class BankManagerModel;

/// The gateway form of the Bank Manager: the type switch, the texts turned to capitals or lower case as typed, the
/// fields each type requires, and saving (POST for a new gateway, PUT for a stored one). A refusal keeps the form
/// as typed and reports the server's message; an accepted save reloads the list and empties the form.
class GatewayFormModel : public EditorModel
{
    Q_OBJECT
public:
    enum class Field { Beneficiary, BankName, AccountNumber, IfscCode, UpiId };
    Q_ENUM(Field)

    /// `editing`: the row to edit (its missing texts start empty); nullopt for a new gateway.
    GatewayFormModel(RestClient &rest, BankManagerModel &list, std::optional<PaymentGateway> editing,
                     QObject *parent = nullptr);

    bool isEditing() const { return m_form.id.has_value(); }
    const PaymentGateway &form() const { return m_form; }
    bool isUpi() const { return m_form.isUpi(); }

    /// "BANK" or "UPI".
    QString type() const { return m_form.isUpi() ? QStringLiteral("UPI") : QStringLiteral("BANK"); }
    void setType(const QString &type);
    QString text(Field field) const;
    /// Stores the text as the field keeps it (capitals for the beneficiary, bank name and IFSC code, lower case for
    /// the UPI id) and returns it, so the view can show what was kept.
    QString setText(Field field, const QString &text);
    static QString normalized(Field field, const QString &text);
    void setActive(bool active);

    /// The fields the chosen type shows, top to bottom.
    QList<Field> fields() const;
    /// The first shown field left blank; nullopt when every one is filled.
    std::optional<Field> firstMissing() const;

    QString title() const;
    QString subtitle() const;
    QString okLabel() const;
    static QString caption(Field field);
    static QString placeholder(Field field);
    static QString failedTitle() { return QStringLiteral("Operation Failed"); }

    /// Sends the form. False when nothing was sent: a save is under way, or a required field is blank
    /// (missingField reports it).
    bool save();

Q_SIGNALS:
    void formChanged();
    void missingField(GatewayFormModel::Field field);
    /// The gateway was stored; the list reloads and the form is empty again.
    void saved();
    /// The backend refused or the call failed: the message to show. The form keeps what was typed.
    void saveFailed(const QString &message);

private:
    QString &slot(Field field);

    RestClient &m_rest;
    BankManagerModel &m_list;
    PaymentGateway m_form;
};
