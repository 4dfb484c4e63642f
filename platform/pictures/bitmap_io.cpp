// TBitmap's file side lives with the other picture readers.
#include "platform/graphics/bitmap.h"
#include "platform/pictures/bmp_format.h"

void TBitmap::LoadFromFile(const std::string& dosName)
{
    const auto bytes = ReadPictureFile(dosName);
    Assign(DecodeBmp(bytes, dosName));
}

void TBitmap::SaveToFile(const std::string& dosName) const
{
    const auto bytes = EncodeBmp24(Image());
    WritePictureFile(dosName, bytes);
}
