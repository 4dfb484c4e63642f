/*
 * Defines the images' logging category, which shows warnings and above by default.
 */
#include "platform/images/images_log.h"

Q_LOGGING_CATEGORY(lcImages, "velmora.images", QtWarningMsg)
