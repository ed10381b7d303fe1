#pragma once

#include "clients/editor/noderef.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;
class RestClient;

/// The rules of the money transaction dialog: type, amount, comment and date, the title, the body and the post.
class MoneyTransactionModel : public QObject
{
    Q_OBJECT
public:
    /// The five manual types, in the order of the dialog's radio buttons.
    static const QStringList &types();
    static QString typeLabel(const QString &type);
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
    QString subtitle() const;
    /// The name in a node label: the text between the first colon and any further one, trimmed.
    static QString nameFromLabel(const QString &label);

    bool canSubmit() const { return !m_amount.trimmed().isEmpty() && !m_busy; }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    QString okLabel() const;

    QJsonObject body() const;
    /// The amount text as a number; nullopt when it is not one.
    static std::optional<double> parseAmount(const QString &text);
    /// UTC, ISO-8601 with milliseconds and "Z".
    static QString utcText(const QDateTime &local);

    /// Posts the transaction. Returns false when nothing was sent.
    bool submit();

    static QString failureText() { return QStringLiteral("Transaction failed. Please check server logs."); }

Q_SIGNALS:
    void typeChanged(const QString &type);
    void amountChanged(const QString &amount);
    void busyChanged(bool busy);
    void errorChanged(const QString &error);
    void posted();

private:
    void setBusy(bool busy);
    void setError(const QString &error);

    RestClient &m_rest;
    NodeRef m_client;
    QString m_type = QStringLiteral("CREDIT_IN");
    QString m_amount;
    QString m_comment;
    std::optional<QDateTime> m_dateTime;
    bool m_busy = false;
    QString m_error;
};
