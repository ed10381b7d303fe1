#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <utility>

/// The broker's wall clock. Like the Indian brokers it imitates, the broker keeps Indian Standard Time whatever
/// the machine's zone: the date-times it writes are IST wall times without a zone ("2026-12-16T09:15:00"), and
/// texts it reads without a zone are IST too.
namespace BrokerTime {

/// Asia/Kolkata; a fixed +05:30 where the zone database lacks it (IST has kept that offset since 1945).
QTimeZone zone();

/// `moment` as IST wall time "yyyy-MM-ddTHH:mm:ss"; empty text for an invalid moment.
QString text(const QDateTime &moment);

/// An ISO 8601 date-time ("…T…" or "… …", optional fraction and zone) or a bare date (its IST midnight). Text with a zone
/// ("Z", "+05:30") means that zone; text without one is IST. Invalid when unreadable.
QDateTime fromText(const QString &text);

/// The IST calendar day of `moment`.
QDate dateOf(const QDateTime &moment);
/// Today's IST calendar day.
QDate today();
/// The moment of an IST wall time.
QDateTime at(QDate day, QTime time);

/// The trading hours (IST) of an exchange: MCX 09:00–23:30, CDS 09:00–17:00, the cash and F&O markets 09:15–15:30.
std::pair<QTime, QTime> sessionOf(const QString &exchange);
/// Monday to Friday.
bool isTradingDay(QDate day);
/// Whether the exchange trades at `moment`.
bool isOpen(const QString &exchange, const QDateTime &moment);

} // namespace BrokerTime
