/*
 * Keeps one payment gateway as an editable draft and turns it into a create or update request. The
 * setters change the draft and announce it only when a value really differs; the draft's type then
 * decides which fields are shown and must be filled. An id in the draft is what makes the form an
 * edit: it selects the titles, the button text and the HTTP verb. save() checks for blanks, sends
 * a snapshot of the draft and leaves the outcome to a callback, which either reports the refusal
 * or resets the draft and reloads the list.
 */
#include "app/banks/gatewayformmodel.h"

#include "app/banks/bankmanagermodel.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

GatewayFormModel::GatewayFormModel(RestClient &rest, BankManagerModel &list, std::optional<PaymentGateway> editing,
                                   QObject *parent)
    : EditorModel(parent)
    , m_rest(rest)
    , m_list(list)
    , m_form(editing.value_or(PaymentGateway()))
{
    // The switch knows two types: anything that is not UPI is edited as a bank account.
    m_form.type = type();
}

// Only the type changes here. The texts of the other type stay in the draft, so switching to UPI
// and back brings the bank fields back as typed; saveBody() keeps them out of a request of the
// wrong type.
void GatewayFormModel::setType(const QString &type)
{
    const QString t = type == QLatin1String("UPI") ? QStringLiteral("UPI") : QStringLiteral("BANK");
    if (m_form.type == t)
        return;
    m_form.type = t;
    Q_EMIT formChanged();
}

// Beneficiary leaves the switch and shares the final return, so a value that matches no case also
// yields the holder's name and the function always has a member to refer to.
QString &GatewayFormModel::slot(Field field)
{
    switch (field) {
    case Field::BankName:
        return m_form.bankName;
    case Field::AccountNumber:
        return m_form.accountNumber;
    case Field::IfscCode:
        return m_form.ifscCode;
    case Field::UpiId:
        return m_form.upiId;
    case Field::Beneficiary:
        break;
    }
    return m_form.accountHolderName;
}

QString GatewayFormModel::text(Field field) const
{
    // The cast lets the const getter share the field mapping with setText(). It changes nothing:
    // slot() merely picks a member, and the text is returned as a copy.
    return const_cast<GatewayFormModel *>(this)->slot(field);
}

QString GatewayFormModel::normalized(Field field, const QString &text)
{
    switch (field) {
    case Field::Beneficiary:
    case Field::BankName:
    case Field::IfscCode:
        return text.toUpper();
    case Field::UpiId:
        return text.toLower();
    case Field::AccountNumber:
        break;
    }
    return text;
}

QString GatewayFormModel::setText(Field field, const QString &text)
{
    // The comparison uses the normalized text. Typing "icici" over a stored "ICICI" emits nothing,
    // yet still returns "ICICI" for the view to display.
    const QString kept = normalized(field, text);
    QString &s = slot(field);
    if (s != kept) {
        s = kept;
        Q_EMIT formChanged();
    }
    return kept;
}

void GatewayFormModel::setActive(bool active)
{
    if (m_form.active == active)
        return;
    m_form.active = active;
    Q_EMIT formChanged();
}

QList<GatewayFormModel::Field> GatewayFormModel::fields() const
{
    if (isUpi())
        return {Field::Beneficiary, Field::UpiId};
    return {Field::Beneficiary, Field::BankName, Field::AccountNumber, Field::IfscCode};
}

std::optional<GatewayFormModel::Field> GatewayFormModel::firstMissing() const
{
    // Only the fields of the current type are tested, in display order, so a UPI gateway passes
    // with a blank bank name. Trimming serves the test alone: spaces count as blank, but a filled
    // text keeps its outer spaces.
    for (Field f : fields()) {
        if (text(f).trimmed().isEmpty())
            return f;
    }
    return std::nullopt;
}

QString GatewayFormModel::title() const
{
    return isEditing() ? QStringLiteral("Edit Payment Gateway") : QStringLiteral("New Payment Gateway");
}

QString GatewayFormModel::subtitle() const
{
    return isUpi() ? QStringLiteral("UPI Payment Protocol") : QStringLiteral("Bank Transfer Protocol");
}

QString GatewayFormModel::okLabel() const
{
    return isEditing() ? QStringLiteral("Save Gateway") : QStringLiteral("Add Gateway");
}

QString GatewayFormModel::caption(Field field)
{
    switch (field) {
    case Field::BankName:
        return QStringLiteral("Bank Name:");
    case Field::AccountNumber:
        return QStringLiteral("A/C Number:");
    case Field::IfscCode:
        return QStringLiteral("IFSC Code:");
    case Field::UpiId:
        return QStringLiteral("UPI ID:");
    case Field::Beneficiary:
        break;
    }
    return QStringLiteral("Beneficiary:");
}

QString GatewayFormModel::placeholder(Field field)
{
    switch (field) {
    case Field::BankName:
        return QStringLiteral("ICICI, HDFC, SBI...");
    case Field::AccountNumber:
        return QStringLiteral("000000000000");
    case Field::IfscCode:
        return QStringLiteral("ICIC0000234");
    case Field::UpiId:
        return QStringLiteral("merchant@okicici, pay.name@ybl");
    case Field::Beneficiary:
        break;
    }
    return QStringLiteral("FULL NAME");
}

bool GatewayFormModel::save()
{
    // A second call while a request is pending sends nothing, so a double click cannot store the
    // same gateway twice.
    if (busy())
        return false;
    if (const std::optional<Field> missing = firstMissing()) {
        Q_EMIT missingField(*missing);
        return false;
    }
    // The body is built before the request goes out, so edits made while waiting do not alter what
    // is sent.
    const QJsonObject body = m_form.saveBody();
    setError({});
    setBusy(true);
    auto done = [this](const RestResult &r) {
        // The busy mark goes first, so that a slot connected to saveFailed or saved already finds
        // the form ready for another save().
        setBusy(false);
        if (!r.accepted()) {
            const QString text =
                errorText(r, QStringLiteral("Failed to save payment gateway"), {.useTransportText = true});
            setError(text);
            Q_EMIT saveFailed(text);
            return;
        }
        // Resetting the draft also drops its id: isEditing() turns false and the next save() would
        // create a gateway. The reset and the reload both come before saved(), so its listeners
        // see an empty form and a list whose reload has been requested.
        m_form = PaymentGateway();
        Q_EMIT formChanged();
        m_list.load();
        Q_EMIT saved();
    };
    // A draft with id 7 goes to PUT /admin/banks/7; one without an id is posted as a new gateway.
    if (m_form.id)
        m_rest.put(RestClient::path(u"/admin/banks/%1", *m_form.id), body, this, done);
    else
        m_rest.post("/admin/banks", body, this, done);
    // True means that the request was sent, not that the gateway was stored; saved() or
    // saveFailed() tells that later.
    return true;
}
