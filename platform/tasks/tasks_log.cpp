/*
 * Defines the tasks' log category, silent below warnings by default.
 */
#include "platform/tasks/tasks_log.h"

Q_LOGGING_CATEGORY(lcTasks, "velmora.tasks", QtWarningMsg)
