#pragma once

#include <QLoggingCategory>

/// The live channel's diagnostic log lines, tagged "[WS]".
Q_DECLARE_LOGGING_CATEGORY(lcWs)
