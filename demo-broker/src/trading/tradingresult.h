#pragma once

#include <QString>

#include <optional>
#include <utility>

/// Why a trading call was refused; the REST side maps it to an HTTP status.
enum class TradingError {
    BadRequest, // 400: malformed or out-of-range input
    Forbidden,  // 403: the caller may not do this
    NotFound,   // 404: unknown account, order, position or instrument
    Conflict,   // 409: the object is in a state that does not allow it (e.g. cancelling a filled order)
};

inline int httpStatusOf(TradingError error)
{
    switch (error) {
    case TradingError::BadRequest:
        return 400;
    case TradingError::Forbidden:
        return 403;
    case TradingError::NotFound:
        return 404;
    case TradingError::Conflict:
        return 409;
    }
    return 400;
}

/// A value or a refusal with a human-readable message; nothing is thrown across the engine's boundary.
template <typename T>
class TradingResult
{
public:
    static TradingResult success(T value) { return TradingResult(std::move(value)); }
    static TradingResult failure(QString message, TradingError error = TradingError::BadRequest)
    {
        return TradingResult(std::move(message), error);
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const QString &message() const { return m_message; }
    TradingError error() const { return m_error; }
    int httpStatus() const { return httpStatusOf(m_error); }

private:
    explicit TradingResult(T value)
        : m_value(std::move(value))
    {
    }
    TradingResult(QString message, TradingError error)
        : m_message(std::move(message))
        , m_error(error)
    {
    }

    std::optional<T> m_value;
    QString m_message;
    TradingError m_error = TradingError::BadRequest;
};
