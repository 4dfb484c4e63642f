#pragma once
// Trace of the UI service: QT_LOGGING_RULES="velmora.ui.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUi)
