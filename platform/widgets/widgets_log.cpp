/*
 * Defines the widgets' log category; debug messages stay off unless enabled.
 */
#include "platform/widgets/widgets_log.h"

Q_LOGGING_CATEGORY(lcWidgets, "velmora.widgets", QtWarningMsg)
