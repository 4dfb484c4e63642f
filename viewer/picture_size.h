#pragma once
// The size text of a picture: "32 x 32".

#include "platform/pictures/picture.h"

#include <string>

inline std::string SizeText(const TPicture& picture)
{
    return std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
}
