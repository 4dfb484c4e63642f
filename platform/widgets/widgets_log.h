#pragma once
// Trace of the platform controls: QT_LOGGING_RULES="velmora.widgets.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
