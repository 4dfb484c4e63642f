/*
 * Defines the profile module's log category, showing warnings and above by default.
 */
#include "platform/profile/profile_log.h"

Q_LOGGING_CATEGORY(lcProfile, "velmora.profile", QtWarningMsg)
