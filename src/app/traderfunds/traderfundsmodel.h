#pragma once

#include "app/traderfunds/paymentinstruction.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class RestClient;

/// Delays of the trader funds window; tests shorten them.
struct TraderFundsTimings
{
    int closeDelayMs = 1500; ///< from a successful submission to closing
    int copiedMs = 1500;     ///< how long "Copied {label}" shows
};

/// The state and rules of the trader funds window: a client's deposit or withdrawal request, the broker's
/// payment instructions with the UPI payment link, the form checks and the submission. Its entries outlive
/// closing the window until a request succeeds.
class TraderFundsModel : public QObject
{
    Q_OBJECT
public:
    using Clipboard = std::function<void(const QString &)>;

    enum class Field { None, Amount, Reference, Details };
    /// The form's own check of its required fields: which field refuses, and the standard message.
    struct FieldCheck
    {
        Field field = Field::None;
        QString message;
        bool ok() const { return field == Field::None; }
    };
    struct Method
    {
        QString value;
        QString label;
    };

    static constexpr double kMinimumAmount = 100;

    /// clipboard: writes a text to the system clipboard.
    TraderFundsModel(RestClient &rest, Clipboard clipboard, TraderFundsTimings timings = {}, QObject *parent = nullptr);

    static QList<Method> methods();
    static QList<int> quickAmounts();
    /// "+" and the value with the digit grouping of `locale`.
    static QString quickAmountLabel(int value, const QLocale &locale = QLocale::system());
    /// The checks a browser form makes: amount required and at least 100, then the reference (deposit) or the
    /// details (withdrawal) required.
    static FieldCheck checkFields(bool deposit, const QString &amountText, const QString &reference,
                                  const QString &details);

    /// The window opens for "DEPOSIT" or "WITHDRAW": the first instruction is chosen and, for a deposit, the
    /// payment instructions are loaded.
    void open(const QString &type);
    /// The window closed without a successful request: the entries stay.
    void close();

    QString type() const { return m_type; }
    bool isDeposit() const { return m_type != QLatin1String("WITHDRAW"); }

    QString amountText() const { return m_amount; }
    void setAmountText(const QString &text);
    /// A quick button: the amount becomes the value (it is not added).
    void applyQuickAmount(int value);
    QString method() const { return m_method; }
    void setMethod(const QString &method);
    QString reference() const { return m_reference; }
    void setReference(const QString &text);
    QString details() const { return m_details; }
    void setDetails(const QString &text);

    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }
    QString successText() const { return m_success; }

    // Payment instructions (deposit).
    bool isLoading() const { return m_loading; }
    const QList<PaymentInstruction> &instructions() const { return m_instructions; }
    QList<PaymentInstruction> methodInstructions() const;
    int instructionIndex() const { return m_index; }
    void setInstructionIndex(int index);
    std::optional<PaymentInstruction> chosenInstruction() const;
    /// "Pay to {method} Account", "Pay to USDT (TRC20) Account" for CRYPTO.
    QString payHeading() const;
    /// Whether the UPI payment code shows (a deposit by UPI with an instruction).
    bool showsQr() const;
    QString upiLink() const;
    /// "Scan QR to pay " and, when an amount is entered, "₹" and the amount.
    QString qrCaption() const;
    /// Deposit, loading over, no instruction for the method.
    bool showsNoInstructions() const;
    QString noInstructionsText() const;
    /// Puts a value on the clipboard and shows "Copied {label}" for a moment.
    void copy(const QString &label, const QString &value);

    /// The submit button is enabled: not busy and an amount above 0.
    bool canSubmit() const;
    /// Submits the request (the form checks first). Returns whether a request went out.
    bool submit();

Q_SIGNALS:
    void changed();
    /// The form check refused a field (the window shows the message at that field).
    void fieldRefused(TraderFundsModel::Field field, const QString &message);
    /// A request succeeded and its text has shown long enough: the window should close.
    void closeRequested();

private:
    void loadInstructions();
    void finish(const QString &success);
    void touch() { Q_EMIT changed(); }

    RestClient &m_rest;
    Clipboard m_clipboard;
    TraderFundsTimings m_timings;

    QString m_type = QStringLiteral("DEPOSIT");
    QString m_amount;
    QString m_method = QStringLiteral("BANK");
    QString m_reference;
    QString m_details;
    bool m_busy = false;
    QString m_error;
    QString m_success;
    QList<PaymentInstruction> m_instructions;
    bool m_loading = false;
    int m_index = 0;
    quint64 m_loadSerial = 0;
    QTimer m_closeTimer;
    QTimer m_copiedTimer;
};
