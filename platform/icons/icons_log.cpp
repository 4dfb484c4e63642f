/*
 * Defines the category with warnings as the lowest level enabled by default.
 */
#include "platform/icons/icons_log.h"

Q_LOGGING_CATEGORY(lcIcons, "velmora.icons", QtWarningMsg)
