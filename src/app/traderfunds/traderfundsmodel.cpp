/*
 * Holds the entries of a deposit or withdrawal form and carries them from typing to the server.
 * Setters store a value and emit changed(), and the getters derive their texts from the stored
 * state on demand. Opening for a deposit fetches the payment instructions, which are then filtered
 * by the current method and picked by index. A submission passes the form checks, posts the
 * request and, on success, starts a timer that clears the entries and asks for the window to
 * close.
 */
#include "app/traderfunds/traderfundsmodel.h"

#include "app/traderfunds/upipaymentlink.h"
#include "model/format.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcTraderFunds, "TraderFunds")

namespace {
const QString kRequired = QStringLiteral("Please fill out this field.");

std::optional<double> amountValue(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}
} // namespace

TraderFundsModel::TraderFundsModel(RestClient &rest, Clipboard clipboard, TraderFundsTimings timings, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_clipboard(std::move(clipboard))
    , m_timings(timings)
{
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(m_timings.closeDelayMs);
    // Entries are wiped only here, after the success text has had its time. The method and the
    // loaded instructions stay, and listeners see the emptied form before they are asked to close.
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        m_amount.clear();
        m_reference.clear();
        m_details.clear();
        m_success.clear();
        touch();
        Q_EMIT closeRequested();
    });
    m_copiedTimer.setSingleShot(true);
    m_copiedTimer.setInterval(m_timings.copiedMs);
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] {
        // Another message may have replaced the copy notice while the timer ran, so only a text
        // that still starts with "Copied " is cleared.
        if (m_success.startsWith(QLatin1String("Copied "))) {
            m_success.clear();
            touch();
        }
    });
}

QList<TraderFundsModel::Method> TraderFundsModel::methods()
{
    return {{QStringLiteral("BANK"), QStringLiteral("Bank Transfer")},
            {QStringLiteral("UPI"), QStringLiteral("UPI")},
            {QStringLiteral("CRYPTO"), QStringLiteral("Crypto (USDT)")}};
}

QList<int> TraderFundsModel::quickAmounts()
{
    return {500, 1000, 5000, 10000, 50000};
}

QString TraderFundsModel::quickAmountLabel(int value, const QLocale &locale)
{
    QLocale grouped = locale;
    // A locale can be set to omit group separators; dropping that option makes 50000 read
    // "+50,000" in an English locale.
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QLatin1Char('+') + grouped.toString(value);
}

TraderFundsModel::FieldCheck TraderFundsModel::checkFields(bool deposit, const QString &amountText,
                                                           const QString &reference, const QString &details)
{
    // The first failing check wins, so the user is sent to one field at a time. With "99.5" the
    // amount is refused before an empty reference is even looked at, while "100" passes on to it.
    if (amountText.trimmed().isEmpty())
        return {Field::Amount, kRequired};
    const std::optional<double> amount = amountValue(amountText);
    if (!amount)
        return {Field::Amount, QStringLiteral("Please enter a number.")};
    if (*amount < kMinimumAmount)
        return {Field::Amount, QStringLiteral("Value must be greater than or equal to 100.")};
    if (deposit && reference.isEmpty())
        return {Field::Reference, kRequired};
    if (!deposit && details.isEmpty())
        return {Field::Details, kRequired};
    return {};
}

void TraderFundsModel::open(const QString &type)
{
    // Any type other than "WITHDRAW" opens as a deposit.
    m_type = type == QLatin1String("WITHDRAW") ? QStringLiteral("WITHDRAW") : QStringLiteral("DEPOSIT");
    m_index = 0;
    m_error.clear();
    if (isDeposit())
        loadInstructions();
    touch();
}

void TraderFundsModel::close()
{
    m_index = 0;
    touch();
}

void TraderFundsModel::loadInstructions()
{
    // Each load takes a new number, and an answer carrying an older one is dropped. If the window
    // opens twice, answer 1 finds m_loadSerial at 2 and changes nothing, so loading stays on until
    // answer 2 arrives.
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    m_rest.get("/trader/funds/bank-details", this, [this, serial](const RestResult &result) {
        if (serial != m_loadSerial)
            return;
        m_loading = false;
        // Emptied before the result is examined, so a failed load leaves no instructions rather
        // than those of an earlier load.
        m_instructions.clear();
        if (!result.ok) {
            qCWarning(lcTraderFunds) << "Failed to load bank details" << result.errorString;
        } else {
            for (const QJsonValue &row : result.list()) {
                if (row.isObject())
                    m_instructions.append(PaymentInstruction::fromJson(row.toObject()));
            }
        }
        touch();
    });
}

void TraderFundsModel::setAmountText(const QString &text)
{
    m_amount = text;
    touch();
}

void TraderFundsModel::applyQuickAmount(int value)
{
    setAmountText(QString::number(value));
}

void TraderFundsModel::setMethod(const QString &method)
{
    m_method = method;
    // The index counts within the instructions of one method, so it means nothing after the method
    // changes.
    m_index = 0;
    touch();
}

void TraderFundsModel::setReference(const QString &text)
{
    m_reference = text;
    touch();
}

void TraderFundsModel::setDetails(const QString &text)
{
    m_details = text;
    touch();
}

QList<PaymentInstruction> TraderFundsModel::methodInstructions() const
{
    QList<PaymentInstruction> out;
    for (const PaymentInstruction &p : m_instructions) {
        if (p.type == m_method)
            out.append(p);
    }
    return out;
}

void TraderFundsModel::setInstructionIndex(int index)
{
    // Only the lower bound is enforced here; chosenInstruction() deals with an index past the end.
    m_index = qMax(0, index);
    touch();
}

std::optional<PaymentInstruction> TraderFundsModel::chosenInstruction() const
{
    const QList<PaymentInstruction> list = methodInstructions();
    if (list.isEmpty())
        return std::nullopt;
    // An index beyond the list falls back to the first entry: index 3 with two instructions yields
    // entry 0.
    return list.value(m_index, list.first());
}

QString TraderFundsModel::payHeading() const
{
    const QString name = m_method == QLatin1String("CRYPTO") ? QStringLiteral("USDT (TRC20)") : m_method;
    return QStringLiteral("Pay to %1 Account").arg(name);
}

bool TraderFundsModel::showsQr() const
{
    return isDeposit() && m_method == QLatin1String("UPI") && chosenInstruction().has_value();
}

QString TraderFundsModel::upiLink() const
{
    const std::optional<PaymentInstruction> p = chosenInstruction();
    if (!p)
        return QString();
    return UpiPaymentLink::build(p->upiId, p->accountHolderName, m_amount);
}

QString TraderFundsModel::qrCaption() const
{
    QString caption = QStringLiteral("Scan QR to pay ");
    if (!m_amount.isEmpty())
        caption += Format::rupee() + m_amount;
    return caption;
}

bool TraderFundsModel::showsNoInstructions() const
{
    // Waiting for the load to end keeps the notice from showing before the answer is known. After
    // a failed load it shows for every method.
    return isDeposit() && !m_loading && methodInstructions().isEmpty();
}

QString TraderFundsModel::noInstructionsText() const
{
    return QStringLiteral("No instructions added for %1. Please contact support or check if another method works.")
        .arg(m_method);
}

void TraderFundsModel::copy(const QString &label, const QString &value)
{
    // Calling an empty std::function would throw, hence the test.
    if (m_clipboard)
        m_clipboard(value);
    m_success = QStringLiteral("Copied %1").arg(label);
    m_copiedTimer.start();
    touch();
}

bool TraderFundsModel::canSubmit() const
{
    // A looser test than the one in submit(): 50 enables the button, and submitting then reports
    // the minimum of 100.
    const std::optional<double> amount = amountValue(m_amount);
    return !m_busy && amount && *amount > 0;
}

bool TraderFundsModel::submit()
{
    if (m_busy)
        return false;
    const FieldCheck check = checkFields(isDeposit(), m_amount, m_reference, m_details);
    if (!check.ok()) {
        Q_EMIT fieldRefused(check.field, check.message);
        return false;
    }
    // Set before changed() is emitted, so listeners already see the form as busy and a second
    // submit() returns at once.
    m_busy = true;
    m_error.clear();
    m_success.clear();
    m_copiedTimer.stop();
    touch();

    // The fallback of 0 is never used, because checkFields() has already proved that the amount
    // parses.
    QJsonObject body{{QStringLiteral("amount"), amountValue(m_amount).value_or(0)},
                     {QStringLiteral("method"), m_method}};
    QString path;
    QString success;
    if (isDeposit()) {
        const QString reference = m_reference.trimmed();
        // checkFields() tests the untrimmed text, so a reference of blanks only gets this far.
        // Busy must be released before returning, or the form would stay locked.
        if (reference.isEmpty()) {
            m_error = QStringLiteral("Please provide Transaction UTR / Reference Number.");
            m_busy = false;
            touch();
            return false;
        }
        body.insert(QStringLiteral("referenceId"), reference);
        path = QStringLiteral("/trader/funds/deposit");
        success = QStringLiteral("Deposit request submitted successfully.");
    } else {
        const QString details = m_details.trimmed();
        if (details.isEmpty()) {
            m_error = QStringLiteral("Please provide bank details for withdrawal.");
            m_busy = false;
            touch();
            return false;
        }
        body.insert(QStringLiteral("details"), details);
        path = QStringLiteral("/trader/funds/withdraw");
        success = QStringLiteral("Withdrawal request submitted successfully.");
    }
    // The entries are left alone on failure, so the user can correct them and submit again.
    m_rest.post(path, body, this, [this, success](const RestResult &result) {
        m_busy = false;
        if (result.ok) {
            finish(success);
            return;
        }
        // The leading :: is required: inside the class, the member errorText() hides the free
        // function of that name.
        m_error = ::errorText(result, QStringLiteral("Request failed. Please try again."), {false, true});
        qCWarning(lcTraderFunds) << "Request failed:" << m_error;
        touch();
    });
    return true;
}

void TraderFundsModel::finish(const QString &success)
{
    m_success = success;
    m_closeTimer.start();
    touch();
}
