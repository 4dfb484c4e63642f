/*
 * Defines the logging category with a warning threshold, so debug messages start disabled.
 */
#include "platform/pictures/pictures_log.h"

Q_LOGGING_CATEGORY(lcPictures, "velmora.pictures", QtWarningMsg)
