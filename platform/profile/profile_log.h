#pragma once
// Trace of the profile module; silent unless QT_LOGGING_RULES="velmora.profile.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcProfile)
