#pragma once
// Trace of the progman stand-in: QT_LOGGING_RULES="velmora.progman.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcProgman)
