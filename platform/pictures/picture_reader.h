#pragma once
// The picture readers' form of the bounded reader: a read past the end raises EInvalidGraphic
// naming the file and what was being read.

#include "platform/binary/reader.h"
#include "platform/graphics/graphic.h"

using PictureReader = binary::BasicReader<EInvalidGraphic>;
