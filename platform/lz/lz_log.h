#pragma once
// Trace of the lz module; silent unless QT_LOGGING_RULES="velmora.lz.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLz)
