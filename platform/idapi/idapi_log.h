#pragma once
// Trace of the idapi stand-in: QT_LOGGING_RULES="velmora.idapi.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcIdapi)
