/*
 * Defines the graphics log category, with warnings and above enabled by default.
 */
#include "platform/graphics/graphics_log.h"

Q_LOGGING_CATEGORY(lcGraphics, "velmora.graphics", QtWarningMsg)
