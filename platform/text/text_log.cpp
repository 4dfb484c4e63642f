/*
 * Defines the text module's log category, with debug messages off by default.
 */
#include "platform/text/text_log.h"

Q_LOGGING_CATEGORY(lcText, "velmora.text", QtWarningMsg)
