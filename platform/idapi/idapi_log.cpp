/*
 * Defines the trace category with warnings as its default threshold.
 */
#include "platform/idapi/idapi_log.h"

Q_LOGGING_CATEGORY(lcIdapi, "velmora.idapi", QtWarningMsg)
