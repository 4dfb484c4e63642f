/*
 * Defines the system layer's log category, silent below warnings by default.
 */
#include "platform/system/system_log.h"

Q_LOGGING_CATEGORY(lcSystem, "velmora.system", QtWarningMsg)
