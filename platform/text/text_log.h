#pragma once
// Trace of the text module; silent unless QT_LOGGING_RULES="velmora.text.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcText)
