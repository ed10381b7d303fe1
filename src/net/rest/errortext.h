#pragma once

#include "net/rest/restresult.h"

#include <QString>

/// Which further sources a view accepts for its failure text, beyond the server's `message`.
struct ErrorTextOptions
{
    bool useErrorMember = false;   // the body's `error` member (endpoints that answer failures with it)
    bool useTransportText = false; // the error's own text (e.g. "Connection refused")
};

/// The text a view shows for a failed call: the server's `message`, then (when the view accepts them) the body's
/// `error` and the error's own text, then the view's fixed `fallback`. For a 2xx answer (whose `success` is false)
/// only the `message` counts, else the fallback.
QString errorText(const RestResult &result, const QString &fallback, ErrorTextOptions options = {});
