/*
 * Turns the broker directory's JSON into typed records. BrokerDirectory::parse() checks the
 * document, passes each companies entry to Broker::fromJson() and reads the version fields from
 * the same root object. Structural errors fail the whole parse, while a bad entry or field costs
 * only itself.
 */
#include "core/broker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

QString text(const QJsonObject &o, QLatin1StringView key)
{
    // A missing key and a value of another type both give a null string: a number 5 under "name"
    // is not converted to "5".
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

} // namespace

std::optional<Broker> Broker::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QLatin1StringView("id"));
    // The id is the only required field. It may be a string or a number and is kept as the JSON
    // value, so the two kinds stay distinct.
    if (!id.isString() && !id.isDouble())
        return std::nullopt;
    Broker b;
    b.id = id;
    b.name = text(o, QLatin1StringView("name"));
    b.tagline = text(o, QLatin1StringView("tagline"));
    b.apiUrl = text(o, QLatin1StringView("apiUrl"));
    b.forgotPasswordUrl = text(o, QLatin1StringView("forgot_password_url"));
    b.registerUrl = text(o, QLatin1StringView("register_url"));
    b.depositExternal = text(o, QLatin1StringView("deposit_external"));
    b.withdrawalExternal = text(o, QLatin1StringView("withdrawal_external"));
    return b;
}

VersionRecord VersionRecord::fromJson(const QJsonObject &directory)
{
    VersionRecord r;
    r.latestVersion = text(directory, QLatin1StringView("latestVersion"));
    r.downloadUrl = text(directory, QLatin1StringView("downloadUrl"));
    // Only a JSON true counts; the string "true" gives false.
    r.forceUpdate = directory.value(QLatin1StringView("forceUpdate")).toBool(false);
    r.releaseNotes = text(directory, QLatin1StringView("releaseNotes"));
    return r;
}

std::optional<BrokerDirectory> BrokerDirectory::parse(const QByteArray &json, QString *error)
{
    // Writes the reason only on failure; on success the caller's string keeps its old content.
    auto fail = [error](const QString &why) -> std::optional<BrokerDirectory> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("invalid JSON: %1").arg(parseError.errorString()));
    if (!doc.isObject())
        return fail(QStringLiteral("the document is not a JSON object"));
    const QJsonObject root = doc.object();
    const QJsonValue companies = root.value(QLatin1StringView("companies"));
    if (!companies.isArray())
        return fail(QStringLiteral("the document has no companies list"));
    BrokerDirectory directory;
    for (const QJsonValue &entry : companies.toArray()) {
        // Unusable entries are skipped, so the list can be shorter than the array, or empty, and
        // parsing still succeeds.
        if (auto broker = Broker::fromJson(entry))
            directory.companies.append(*broker);
    }
    directory.version = VersionRecord::fromJson(root);
    return directory;
}
