#pragma once

#include "app/appupdate/releaserecord.h"

#include <QString>
#include <QStringView>

#include <optional>

/// The form "New Release Payload": its fields as typed, the "Force Installation" switch, how the two code fields
/// read as whole numbers, and the marks (required, address) checked when publishing from a field.
struct ReleaseForm
{
    enum class Field { LatestVersion, LatestVersionCode, MinVersion, MinVersionCode, StoreUrl, UpdateMessage };

    QString latestVersion = QStringLiteral("1.0.0");
    QString latestVersionCode = QStringLiteral("1");
    QString minVersion = QStringLiteral("1.0.0");
    QString minVersionCode = QStringLiteral("1");
    QString storeUrl;
    QString updateMessage;
    bool forceUpdate = true;

    QString text(Field field) const;
    void setText(Field field, const QString &text);

    /// A code field's text as a whole number: leading blanks and a sign, then the digits up to the first other
    /// character ("12abc" is 12); text that does not start with a number is 0. Kept within the int range.
    static int readCode(QStringView text);

    /// The record the form publishes: the texts, the codes read as numbers, active.
    ReleaseRecord record() const;

    /// Every field but the changelog must be filled.
    static bool isRequired(Field field) { return field != Field::UpdateMessage; }
    /// An http or https address with a host: the only kind the registry opens.
    static bool isWebAddress(const QString &text);
    /// The first field, top to bottom, whose mark is not met; nullopt when all are.
    std::optional<Field> firstInvalid() const;

    bool operator==(const ReleaseForm &other) const = default;
};
