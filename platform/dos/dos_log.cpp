/*
 * Defines the logging category with warnings as its lowest default level.
 */
#include "platform/dos/dos_log.h"

Q_LOGGING_CATEGORY(lcDos, "velmora.dos", QtWarningMsg)
