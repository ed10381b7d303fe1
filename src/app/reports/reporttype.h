#pragma once

#include <QList>
#include <QString>

#include <optional>

/// The five server-side reports of the Reports view.
enum class ReportType { Login, Money, TradeBook, Deleted, Users };

/// What the view knows of one report type: its code ("TRADE_BOOK"), request path, title and menu entry.
struct ReportTypeInfo
{
    ReportType type;
    QString code;
    QString path;
    QString title;
    QString menuLabel;

    /// Every type, in the order of the table of types.
    static const QList<ReportTypeInfo> &all();
    static const ReportTypeInfo &of(ReportType type);
    /// The type with that code; nullopt for anything else.
    static std::optional<ReportType> fromCode(const QString &code);
    /// The sub-title while no report is shown.
    static QString noReportTitle() { return QStringLiteral("System Reports"); }
};
