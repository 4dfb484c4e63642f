#pragma once
// Trace of the tasks stand-in: QT_LOGGING_RULES="velmora.tasks.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTasks)
