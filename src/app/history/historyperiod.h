#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

/// The period of the history journal: a preset ("TODAY", "YDAY", "WEEK", "30D", "CUSTOM") and its two dates, each the
/// calendar date of a moment in UTC.
struct HistoryPeriod
{
    QString preset = QStringLiteral("TODAY");
    QDate from;
    QDate to;

    /// The five presets in menu order.
    static QStringList presets();
    /// "Today", "Yesterday", "This Week", "Last 30 Days", "Custom"; empty for an unknown id.
    static QString presetLabel(const QString &preset);

    /// The period of a preset at `now`; Custom takes the two picked dates.
    static HistoryPeriod of(const QString &preset, const QDateTime &now, QDate customFrom = {}, QDate customTo = {});

    /// The preset's label, or "{from} to {to}" for Custom.
    QString label() const;
    /// The preset button's text: the label, or "{from} : {to}" for Custom.
    QString buttonText() const;
    /// "{from}T00:00:00" and "{to}T23:59:59".
    QString startDate() const;
    QString endDate() const;
    bool isCustom() const { return preset == QLatin1String("CUSTOM"); }

    bool operator==(const HistoryPeriod &o) const { return preset == o.preset && from == o.from && to == o.to; }
};
