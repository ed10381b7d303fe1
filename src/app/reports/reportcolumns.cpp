/*
 * Turns the JSON rows of the reports into table columns and cells, and into the field names and
 * values of a CSV export. columns() and cells() form the table, where values are dressed up with
 * tones, fallbacks and number formats; csvFields() and csvValues() give the plain values of the
 * same fields. The lists are matched by position alone, so adding, removing or moving a field
 * means changing columns(), the cell function of that report and csvFields() together, and
 * badgeColumn() where an index shifts. No state is kept between calls.
 */
#include "app/reports/reportcolumns.h"

#include "model/format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace {

QString str(const QJsonObject &row, const char *key)
{
    // A missing key reads as an undefined value, which text() turns into an empty string, just
    // like null. The fallbacks in the cell functions build on this.
    return ReportColumns::text(row.value(QLatin1String(key)));
}

/// The value, or the fallback when it is missing or empty.
QString orElse(const QJsonObject &row, const char *key, const QString &fallback)
{
    const QString value = str(row, key);
    return value.isEmpty() ? fallback : value;
}

QString idText(const QJsonObject &row)
{
    // The "#" is added only to an id that exists: 42 gives "#42", a missing id an empty cell.
    const QString id = str(row, "id");
    return id.isEmpty() ? QString() : QStringLiteral("#") + id;
}

/// A server date-time with its "T" shown as a blank; nothing when missing.
QString when(const QJsonObject &row, const char *key)
{
    const QString value = str(row, key);
    return value.isEmpty() ? QString() : Format::serverDateTime(value);
}

/// A number of a row, also when it comes as text; nullopt when missing or unreadable.
std::optional<double> number(const QJsonObject &row, const char *key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        // The text must be a plain number apart from blanks around it: "12.5 " is read, "1,250" is
        // not. The finite check is needed because "nan" and "inf" also convert successfully.
        // Callers show the original text when nothing is returned.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

/// Indian digit grouping with up to three decimals, as the user's locale writes an amount.
QString grouped(double v)
{
    return Format::inr(v, 0, 3);
}

KitColumn col(const char *key, const char *title, int width, bool stretch = false, Qt::Alignment align = Qt::AlignLeft,
              KitTone tone = KitTone::Default, bool bold = false)
{
    // The parameters are ordered for short calls and differ from the field order of KitColumn,
    // where the alignment comes before the width.
    return KitColumn{QLatin1String(key), QLatin1String(title), align, width, stretch, tone, bold};
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *name : list)
        out.append(QLatin1String(name));
    return out;
}

QList<KitCell> loginCells(const QJsonObject &r)
{
    // An empty logout time is taken as a session that is still open and shown as "Active Session".
    // The cells must follow the order of the Login columns.
    return {KitCell(idText(r), KitTone::Muted),
            KitCell(when(r, "loginTime")),
            KitCell(str(r, "logoutTime").isEmpty() ? QStringLiteral("Active Session") : when(r, "logoutTime")),
            KitCell(str(r, "username").toUpper()),
            KitCell(orElse(r, "role", QStringLiteral("CLIENT"))),
            KitCell(str(r, "ipAddress"))};
}

QList<KitCell> moneyCells(const QJsonObject &r)
{
    const std::optional<double> amount = number(r, "amount");
    // An amount that cannot be read as a number is shown as it was sent, without grouping.
    KitCell amountCell = amount ? KitCell::pnl(grouped(*amount), *amount) : KitCell(str(r, "amount"));
    return {KitCell(idText(r), KitTone::Muted),
            KitCell(when(r, "createdAt")),
            KitCell(orElse(r, "clientUsername", QStringLiteral("SYSTEM"))),
            KitCell(orElse(r, "userType", QStringLiteral("CLIENT"))),
            KitCell(str(r, "type")),
            amountCell,
            KitCell(str(r, "status")),
            KitCell(str(r, "description"))};
}

QList<KitCell> tradeCells(const QJsonObject &r)
{
    const QString side = str(r, "side");
    const std::optional<double> price = number(r, "price");
    // A side other than exactly "BUY", even an empty one, gets the Loss tone. A readable price
    // always has two decimals, so 250.5 shows as "250.50"; any other price text is shown
    // unchanged.
    return {KitCell(idText(r), KitTone::Muted),
            KitCell(when(r, "updatedAt")),
            KitCell(str(r, "clientUsername")),
            KitCell(orElse(r, "userType", QStringLiteral("CLIENT"))),
            KitCell(str(r, "symbol")),
            KitCell(side, side == QLatin1String("BUY") ? KitTone::Profit : KitTone::Loss),
            KitCell(str(r, "quantity")),
            KitCell(price ? Format::fixed(*price, 2) : str(r, "price")),
            KitCell(str(r, "type"))};
}

QList<KitCell> deletedCells(const QJsonObject &r)
{
    // Takes the first source that is there: a numeric amount, the amount as text, then the
    // quantity. An amount of 1500 gives "-1,500"; without an amount, a quantity of 25 gives "-25".
    // With none of them the cell stays empty, without a lone minus sign.
    QString amount;
    if (const std::optional<double> a = number(r, "amount"))
        amount = QStringLiteral("-") + grouped(*a);
    else if (!str(r, "amount").isEmpty())
        amount = QStringLiteral("-") + str(r, "amount");
    else if (!str(r, "quantity").isEmpty())
        amount = QStringLiteral("-") + str(r, "quantity");
    return {KitCell(idText(r), KitTone::Muted),
            KitCell(when(r, "createdAt")),
            KitCell(when(r, "updatedAt")),
            KitCell(orElse(r, "clientUsername", QStringLiteral("SYSTEM"))),
            KitCell(orElse(r, "userType", QStringLiteral("CLIENT"))),
            KitCell(orElse(r, "type", QStringLiteral("TRADE"))),
            KitCell(amount, KitTone::Loss),
            KitCell(orElse(r, "performedBy", QStringLiteral("ADMIN"))),
            KitCell(orElse(r, "deletedReason", QStringLiteral("Manual Reversal")))};
}

QString balance(const QJsonObject &r, const char *key)
{
    // Three outcomes: a number is grouped, text that is no number is shown as it is, and only a
    // missing or empty balance becomes "0.00".
    const std::optional<double> v = number(r, key);
    if (v)
        return grouped(*v);
    return orElse(r, key, QStringLiteral("0.00"));
}

QList<KitCell> userCells(const QJsonObject &r)
{
    // The status needs a JSON true: toBool() gives false for a missing value and for the text
    // "true", so both show as "Disabled".
    return {
        KitCell(idText(r), KitTone::Muted),
        KitCell(str(r, "username").toUpper()),
        KitCell(orElse(r, "email", QStringLiteral("N/A"))),
        KitCell(orElse(r, "mobile", QStringLiteral("N/A"))),
        KitCell(balance(r, "walletBalance")),
        KitCell(balance(r, "creditBalance")),
        KitCell(r.value(QLatin1String("enabled")).toBool() ? QStringLiteral("Active") : QStringLiteral("Disabled"))};
}

} // namespace

namespace ReportColumns {

// Each key is the name of the JSON field that the column is based on, and the last column of each
// report is the one that stretches. The number of entries has to equal the number of cells that
// cells() returns for the same type.
QList<KitColumn> columns(ReportType type)
{
    const auto right = Qt::AlignRight;
    // There is no default branch, so a compiler can warn when a new report type is not handled;
    // the empty list after the switch serves values outside the cases.
    switch (type) {
    case ReportType::Login:
        return {col("id", "ID", 80),
                col("loginTime", "Login Time", 160),
                col("logoutTime", "Logout Time", 160),
                col("username", "Username", 140, false, Qt::AlignLeft, KitTone::Default, true),
                col("role", "Type", 120),
                col("ipAddress", "IP Address", 130, true)};
    case ReportType::Money:
        return {col("id", "TX ID", 80),
                col("createdAt", "Date", 160),
                col("clientUsername", "Client", 130, false, Qt::AlignLeft, KitTone::Default, true),
                col("userType", "User Type", 100),
                col("type", "Type", 130),
                col("amount", "Amount", 120, false, right),
                col("status", "Status", 110),
                col("description", "Description", 200, true)};
    case ReportType::TradeBook:
        return {col("id", "Order ID", 80),
                col("updatedAt", "Time", 160),
                col("clientUsername", "Client", 130, false, Qt::AlignLeft, KitTone::Default, true),
                col("userType", "User Type", 100),
                col("symbol", "Symbol", 150),
                col("side", "Side", 70),
                col("quantity", "Qty", 70, false, right),
                col("price", "Price", 100, false, right),
                col("type", "Type", 90, true)};
    case ReportType::Deleted:
        return {col("id", "ID", 70),
                col("createdAt", "Orig Date", 150),
                col("updatedAt", "Deleted At", 150),
                col("clientUsername", "Client", 120, false, Qt::AlignLeft, KitTone::Default, true),
                col("userType", "User Type", 90),
                col("type", "Type", 110),
                col("amount", "Amount", 110, false, right),
                col("performedBy", "Deleted By", 110),
                col("deletedReason", "Reason", 160, true)};
    case ReportType::Users:
        return {col("id", "User ID", 80),
                col("username", "Username", 140, false, Qt::AlignLeft, KitTone::Default, true),
                col("email", "Email", 190),
                col("mobile", "Mobile", 120),
                col("walletBalance", "Wallet", 120, false, right),
                col("creditBalance", "Credit", 120, false, right),
                col("enabled", "Status", 90, true)};
    }
    return {};
}

QStringList labels(ReportType type)
{
    QStringList out;
    // Taken from columns(), so the headings cannot drift away from the table.
    for (const KitColumn &c : columns(type))
        out.append(c.title);
    return out;
}

// Missing fields still give a cell, so the number of cells depends on the type alone and not on
// the row.
QList<KitCell> cells(ReportType type, const QJsonObject &row)
{
    switch (type) {
    case ReportType::Login:
        return loginCells(row);
    case ReportType::Money:
        return moneyCells(row);
    case ReportType::TradeBook:
        return tradeCells(row);
    case ReportType::Deleted:
        return deletedCells(row);
    case ReportType::Users:
        return userCells(row);
    }
    return {};
}

// The names are in the same order as the columns of each type, so labels() lines up with the
// values as a heading line.
QStringList csvFields(ReportType type)
{
    switch (type) {
    case ReportType::Login:
        return names({"id", "loginTime", "logoutTime", "username", "role", "ipAddress"});
    case ReportType::Money:
        return names({"id", "createdAt", "clientUsername", "userType", "type", "amount", "status", "description"});
    case ReportType::TradeBook:
        return names({"id", "updatedAt", "clientUsername", "userType", "symbol", "side", "quantity", "price", "type"});
    case ReportType::Deleted:
        return names({"id", "createdAt", "updatedAt", "clientUsername", "userType", "type", "amount", "performedBy",
                      "deletedReason"});
    case ReportType::Users:
        return names({"id", "username", "email", "mobile", "walletBalance", "creditBalance", "enabled"});
    }
    return {};
}

QStringList csvValues(ReportType type, const QJsonObject &row)
{
    QStringList out;
    // Reads the fields without the table's fallbacks and formats: an open session has an empty
    // logout time here instead of "Active Session", and an enabled user gives "true" instead of
    // "Active". A missing field gives an empty entry, which keeps the later values in their
    // places.
    for (const QString &field : csvFields(type))
        out.append(text(row.value(field)));
    return out;
}

int badgeColumn(ReportType type)
{
    // Counted from 0, index 6 is the "status" column of the Money report and has to move with it;
    // -1 means that the report has no such column.
    return type == ReportType::Money ? 6 : -1;
}

QString text(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers are written without exponent or decimals, so 1500000 does not become
        // "1.5e+06". The bound is 2^53: below it a double holds every whole number exactly, and
        // the cast to qint64 stays in range.
        if (d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15)
            return QString::number(qint64(d));
        // The shortest form that reads back as the same double, so 0.1 stays "0.1" without a tail
        // of rounding digits.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    // Nested values are written as compact JSON, which keeps them on one line in a cell or CSV
    // field.
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Both leave the switch for the empty string, so callers cannot tell a null field from a
    // missing one.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace ReportColumns
