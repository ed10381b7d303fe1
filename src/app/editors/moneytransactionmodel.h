#pragma once

#include "app/editors/editormodel.h"
#include "app/editors/noderef.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;
class RestClient;

/// The rules of the money transaction dialog: type, amount, comment and date, the title, the review of what is about
/// to be posted, the body and the post.
///
/// Submitting the form does not post: it moves to the review, which names the type, the amount in figures and in
/// words and the client; only submitting the review posts.
class MoneyTransactionModel : public EditorModel
{
    Q_OBJECT
public:
    enum class Step { Form, Review };

    /// The five manual types, in the order of the dialog's radio buttons.
    static const QStringList &types();
    static QString typeLabel(const QString &type);
    /// The type as a noun: "Credit In", "Withdrawal", …
    static QString typeNoun(const QString &type);
    /// The quick amounts offered next to the amount field.
    static const QList<int> &quickAmounts();
    /// "+1,000" for 1000.
    static QString quickLabel(int amount);

    MoneyTransactionModel(RestClient &rest, const Clock &clock, NodeRef client, QObject *parent = nullptr);

    QString type() const { return m_type; }
    void setType(const QString &type);
    QString amount() const { return m_amount; }
    void setAmount(const QString &amount);
    /// Sets the amount to a quick value (it does not add to it).
    void applyQuick(int amount);
    QString comment() const { return m_comment; }
    void setComment(const QString &comment) { m_comment = comment; }
    /// The chosen local date and time; nullopt when the field was cleared.
    std::optional<QDateTime> dateTime() const { return m_dateTime; }
    void setDateTime(std::optional<QDateTime> dateTime) { m_dateTime = std::move(dateTime); }

    QString clientId() const { return NodeRef::clientId(m_client.id); }
    /// "{type}: {name}" with the type's first underscore read as a blank.
    QString title() const;
    /// The type with its first underscore read as a blank: "CREDIT IN".
    QString typeHeading() const;
    QString subtitle() const;
    /// The name in a node label: the text between the first colon and any further one, trimmed.
    static QString nameFromLabel(const QString &label);

    bool canSubmit() const { return !m_amount.trimmed().isEmpty() && !busy(); }
    /// "Submit" on the form; "Post {type noun}" on the review; "Processing..." while the request runs.
    QString okLabel() const;

    Step step() const { return m_step; }
    /// Back from the review to the form (nothing while the request runs).
    void backToForm();

    // The review.
    /// The name of the client ("CLIENT42").
    QString clientName() const { return nameFromLabel(m_client.label); }
    /// "CLIENT42 · Account ID: 42".
    QString reviewClient() const;
    /// "₹50,00,000.00".
    QString amountFigures() const;
    /// "Fifty Lakh Rupees".
    QString amountWords() const;
    /// +1 when the type adds to the account, -1 when it takes from it; an adjustment follows its amount's sign.
    int direction() const;
    /// What the posting does: "Adds to the client's credit", "Takes from the client's balance", …
    QString effectText() const;
    /// The date shown on the review, "14 Mar 2025, 09:26 am", or "—" when cleared.
    QString reviewDate() const;
    /// The notice after a successful post: "Credit In of ₹50,00,000.00 posted to CLIENT42".
    QString successText() const;

    QJsonObject body() const;
    /// The amount text as a number; nullopt when it is not one.
    static std::optional<double> parseAmount(const QString &text);
    /// UTC, ISO-8601 with milliseconds and "Z".
    static QString utcText(const QDateTime &local);

    /// On the form: checks the amount and moves to the review. On the review: posts the transaction. Returns false
    /// when it did neither.
    bool submit();

    static QString failureText() { return QStringLiteral("Transaction failed. Please check server logs."); }

Q_SIGNALS:
    void typeChanged(const QString &type);
    void amountChanged(const QString &amount);
    void stepChanged(MoneyTransactionModel::Step step);
    void posted();

private:
    void setStep(Step step);
    bool post();

    RestClient &m_rest;
    NodeRef m_client;
    QString m_type = QStringLiteral("CREDIT_IN");
    QString m_amount;
    QString m_comment;
    std::optional<QDateTime> m_dateTime;
    Step m_step = Step::Form;
};
