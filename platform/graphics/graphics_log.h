#pragma once
// Trace of the graphics layer (canvases that cannot paint); silent unless
// QT_LOGGING_RULES="velmora.graphics.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcGraphics)
