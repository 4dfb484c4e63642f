#pragma once
// Trace of the DOS layer (drive map, look-ups, space queries); silent unless
// QT_LOGGING_RULES="velmora.dos.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDos)
