#pragma once
// Trace of the picture readers (why a file was refused, how a picture was sized); silent
// unless QT_LOGGING_RULES="velmora.pictures.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPictures)
