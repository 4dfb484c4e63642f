/*
 * Defines the UI log category, with debug messages off by default.
 */
#include "platform/ui/ui_log.h"

Q_LOGGING_CATEGORY(lcUi, "velmora.ui", QtWarningMsg)
