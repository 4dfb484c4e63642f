/*
 * Defines the progman trace category, which passes warnings and above by default.
 */
#include "platform/progman/progman_log.h"

Q_LOGGING_CATEGORY(lcProgman, "velmora.progman", QtWarningMsg)
