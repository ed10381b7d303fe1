/*
 * Fetches the staff and client lists together and works out which clients belong to a staff user.
 * load() starts the requests side by side, and the last answer to arrive hands both results to the
 * caller. The static functions need no request: they walk parent ids through lists the caller
 * already holds.
 */
#include "app/trading/accountlist.h"

#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace {

/// A list answer: the envelope's `data` (or a page's `content`), or a bare list; nullopt when the call failed.
std::optional<QJsonArray> rowsOf(const RestResult &result)
{
    // Nullopt stands for a failed call, while an accepted answer always yields an array, so
    // callers can tell failure from an empty list.
    if (!result.accepted())
        return std::nullopt;
    const QJsonValue data = result.data();
    if (data.isObject() && data.toObject().value(QLatin1String("content")).isArray())
        return data.toObject().value(QLatin1String("content")).toArray();
    return JsonReader::toArray(data);
}

template <typename Record>
std::optional<QList<Record>> recordsOf(const RestResult &result, QString &error)
{
    // The error text is written only on failure. Rows that are not objects are skipped, so the
    // result may be shorter than the answer.
    const std::optional<QJsonArray> rows = rowsOf(result);
    if (!rows) {
        error = errorText(result, QStringLiteral("no list"), ErrorTextOptions{false, true});
        return std::nullopt;
    }
    QList<Record> records;
    records.reserve(rows->size());
    for (const QJsonValue &v : *rows) {
        if (v.isObject())
            records.append(Record::fromJson(v.toObject()));
    }
    return records;
}

} // namespace

AccountList::AccountList(RestClient &rest, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
{
}

void AccountList::load(bool users, bool clients, QObject *context, Done done)
{
    struct Pending
    {
        int waiting = 0;
        Lists lists;
        Done done;
    };
    // Shared by the callbacks, which outlive this function; the last one released frees it.
    auto pending = std::make_shared<Pending>();
    // Counted before any request starts, so the first answer cannot bring it to zero while another
    // is still due.
    pending->waiting = int(users) + int(clients);
    pending->done = std::move(done);
    if (pending->waiting == 0) {
        // Nothing to ask for: answer on the next turn, as a request would.
        QMetaObject::invokeMethod(
            context, [pending] { pending->done(pending->lists); }, Qt::QueuedConnection);
        return;
    }
    auto arrived = [pending] {
        if (--pending->waiting == 0)
            pending->done(pending->lists);
    };
    if (users) {
        m_rest.get("/users", context, [pending, arrived](const RestResult &r) {
            // The list must be stored before arrived(), which may call done with it immediately.
            pending->lists.users = recordsOf<StaffUser>(r, pending->lists.usersError);
            arrived();
        });
    }
    if (clients) {
        m_rest.get("/clients", context, [pending, arrived](const RestResult &r) {
            pending->lists.clients = recordsOf<Client>(r, pending->lists.clientsError);
            arrived();
        });
    }
}

QSet<qint64> AccountList::hierarchyOf(qint64 userId, const QList<StaffUser> &users)
{
    // Several rounds are needed because a child may be listed before its parent. With 3 under 2
    // and 2 under 1, listed in that order, starting from 1 adds 2 in the first round, 3 in the
    // second and nothing in the third. Skipping ids already held also ends the loop when parents
    // form a cycle.
    QSet<qint64> ids{userId};
    // Each round adds at least one user or stops, so this ends after at most users.size() + 1 rounds.
    for (bool grew = true; grew;) {
        grew = false;
        for (const StaffUser &u : users) {
            if (u.parentId && ids.contains(*u.parentId) && !ids.contains(u.id)) {
                ids.insert(u.id);
                grew = true;
            }
        }
    }
    return ids;
}

QList<Client> AccountList::accountsFor(qint64 userId, bool superRole, const QList<StaffUser> &users,
                                       const QList<Client> &clients)
{
    const QSet<qint64> hierarchy = superRole ? QSet<qint64>() : hierarchyOf(userId, users);
    QList<Client> out;
    for (const Client &c : clients) {
        // A client without a parent is therefore listed for the super role only.
        if (superRole || (c.parentId && hierarchy.contains(*c.parentId)))
            out.append(c);
    }
    return out;
}
