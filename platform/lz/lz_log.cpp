/*
 * Defines the lz trace category, which drops debug messages by default.
 */
#include "platform/lz/lz_log.h"

Q_LOGGING_CATEGORY(lcLz, "velmora.lz", QtWarningMsg)
