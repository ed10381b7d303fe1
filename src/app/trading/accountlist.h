#pragma once

#include "model/client.h"
#include "model/staffuser.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class RestClient;

/// The dealer and client lists behind the account pickers (New Position ticket, manual position window) and the
/// navigator's tree: GET /users and GET /clients read tolerantly, and which clients a staff user may trade for.
class AccountList : public QObject
{
    Q_OBJECT
public:
    /// One load's answer. A list is nullopt when it was not asked for or its request failed.
    struct Lists
    {
        std::optional<QList<StaffUser>> users;
        std::optional<QList<Client>> clients;
        /// Why a list that was asked for is missing: the server's message or the request's own error.
        QString usersError;
        QString clientsError;
    };
    using Done = std::function<void(const Lists &lists)>;

    explicit AccountList(RestClient &rest, QObject *parent = nullptr);

    /// Asks for the dealer list, the client list or both (the caller knows which the user's permission codes
    /// cover). `done` runs once every list asked for has answered; when none is asked for, on the next turn. Nothing
    /// runs once `context` is gone.
    void load(bool users, bool clients, QObject *context, Done done);

    /// The clients a staff user may trade for: every client for a "SUPER" role, else the clients whose parent is in
    /// the user's hierarchy (the user's id and, repeatedly, every user whose parent is already in it).
    static QList<Client> accountsFor(qint64 userId, bool superRole, const QList<StaffUser> &users,
                                     const QList<Client> &clients);
    static QSet<qint64> hierarchyOf(qint64 userId, const QList<StaffUser> &users);

private:
    RestClient &m_rest;
};
