#pragma once
// Trace of the icon extractor (why a file yields no icons, which module is parsed); silent
// unless QT_LOGGING_RULES="velmora.icons.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcIcons)
