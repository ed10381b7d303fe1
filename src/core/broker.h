#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

/// One broker of the broker directory: where its server is and which web pages it offers.
struct Broker
{
    QJsonValue id; // string or number, compared as the same JSON value
    QString name;
    QString tagline;
    QString apiUrl;
    QString forgotPasswordUrl; // empty when the broker offers none
    QString registerUrl;
    QString depositExternal;
    QString withdrawalExternal;

    /// Reads one entry of `companies`; nullopt when it is not an object or has no usable `id`.
    static std::optional<Broker> fromJson(const QJsonValue &value);

    bool hasId(const QJsonValue &other) const { return !id.isUndefined() && id == other; }

    friend bool operator==(const Broker &, const Broker &) = default;
};

/// The version record published with the broker directory.
struct VersionRecord
{
    QString latestVersion;
    QString downloadUrl;
    bool forceUpdate = false;
    QString releaseNotes;

    /// Absent members read as empty text and false.
    static VersionRecord fromJson(const QJsonObject &directory);

    friend bool operator==(const VersionRecord &, const VersionRecord &) = default;
};

/// The parsed broker directory document.
struct BrokerDirectory
{
    QList<Broker> companies;
    VersionRecord version;

    /// Parses the document; nullopt with `error` set when it is not JSON, not an object, or lacks a
    /// `companies` list. Entries of the list that are not brokers are skipped.
    static std::optional<BrokerDirectory> parse(const QByteArray &json, QString *error = nullptr);
};
