#pragma once
// Trace of the image readers (what was opened, as what, and why one was refused); silent
// unless QT_LOGGING_RULES="velmora.images.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcImages)
