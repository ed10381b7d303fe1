#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

/// A named set of permission codes. `seesEverything` roles are not limited to their own hierarchy.
struct Role
{
    qint64 id = 0;
    QString name; // e.g. DEALER, SUPER_ADMIN
    QString description;
    QStringList permissions;
    bool seesEverything = false;

    QString roleEntry() const { return QStringLiteral("ROLE_") + name; }
    /// Role record: id, name, description, permissions [{id, name}] (ids from the catalogue).
    QJsonObject toJson(const QStringList &catalogue) const;
};

/// An administrator, manager or dealer.
struct StaffUser
{
    qint64 id = 0;
    QString username;
    std::optional<QString> email;
    QByteArray passwordHash;
    QStringList roles; // role names; the first is the primary role
    bool multiSession = false;
    std::optional<qint64> parentId;
    bool enabled = true;
    QDateTime createdAt;

    /// Staff user record: id, username, email, roles (names), role, multiSession, parentId, enabled, createdAt.
    QJsonObject toJson() const;
};

/// A trading account. Its id is also its login user id.
struct ClientAccount
{
    qint64 id = 0;
    QString username;
    std::optional<QString> email;
    std::optional<QString> mobile;
    QByteArray passwordHash;
    std::optional<qint64> parentId;
    qint64 tradingPolicyId = 0; // 0: no policy (the engine applies its permissive default)
    bool withdrawalAllowed = true;
    bool depositAllowed = true;
    bool tradingFrozen = false;
    bool ignoreLiquidation = false;
    bool multiSession = false;
    bool enabled = true;
    QDateTime createdAt;

    /// Client record without money figures and policy (AccountStore::clientJson adds them).
    QJsonObject toJson() const;
};

/// A client's deposit or withdrawal request waiting for a staff decision (or decided).
struct WalletRequest
{
    qint64 id = 0;
    qint64 clientId = 0;
    QString type; // DEPOSIT or WITHDRAWAL
    double amount = 0;
    QString method; // BANK, UPI, CRYPTO
    QString referenceId;
    QString details;
    QString status = QStringLiteral("PENDING");
    QString adminComment;
    QDateTime createdAt;

    QJsonObject toJson(const QString &clientUsername) const;
};

/// Date-time text as the broker writes it: IST wall time, "yyyy-MM-ddTHH:mm:ss".
QString brokerDateTime(const QDateTime &moment);
