/*
 * Owns at most one graphic and routes every replacement through SetGraphic, whether it was loaded,
 * copied or cleared. Loading picks a registered format by name, lets the content overrule it, and
 * installs what the reader returns. Saving and drawing pass straight to the graphic and do nothing
 * when there is none.
 */
#include "platform/pictures/picture.h"

#include "platform/dos/dos_path.h"
#include "platform/graphics/canvas.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/picture_formats.h"

std::string PictureExtension(const std::string& dosName)
{
    return std::string(DosExtension(dosName));
}

void TPicture::LoadFromFile(const std::string& dosName)
{
    const PictureFormat* named = PictureFormatForName(dosName);
    if (!named)
        throw EInvalidGraphic("Unknown picture file extension (" + PictureExtension(dosName) + ")");
    const auto bytes = ReadPictureFile(dosName);
    // The content decides when it carries another format's signature and not the named one's:
    // clipart collections hold bitmaps saved under a metafile's name.
    const PictureFormat* format = named;
    // When no format recognises the content, the named one still reads it and reports its own
    // error, if any.
    if (!named->signature(bytes))
        if (const PictureFormat* actual = PictureFormatForContent(bytes))
            format = actual;
    SetGraphic(format->read(bytes, dosName));
}

void TPicture::SaveToFile(const std::string& dosName) const
{
    if (graphic_)
        graphic_->SaveToFile(dosName);
}

void TPicture::Draw(TCanvas& canvas, const TRect& rect) const
{
    if (graphic_)
        graphic_->Draw(canvas, rect);
}

bool TPicture::DrawReporting(TCanvas& canvas, const TRect& rect) const
{
    return graphic_ && graphic_->DrawReporting(canvas, rect);
}

void TPicture::Assign(const TPicture& other)
{
    if (&other == this)
        return;
    // The first format whose copy returns a graphic wins; if none does, the picture ends up empty.
    if (other.graphic_)
        for (const PictureFormat& format : PictureFormats())
            if (auto copy = format.copy(*other.graphic_)) {
                SetGraphic(std::move(copy));
                return;
            }
    Clear();
}

void TPicture::Assign(const TIcon& icon)
{
    auto copy = std::make_unique<TIcon>();
    copy->Assign(icon);
    SetGraphic(std::move(copy));
}

void TPicture::Assign(const TBitmap& bitmap)
{
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    SetGraphic(std::move(copy));
}

void TPicture::Assign(const TMetafile& metafile)
{
    auto copy = std::make_unique<TMetafile>();
    copy->Assign(metafile);
    SetGraphic(std::move(copy));
}

void TPicture::Clear()
{
    SetGraphic(nullptr);
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    // The previous graphic is destroyed here, so pointers obtained earlier from Graphic() or
    // Bitmap() dangle.
    graphic_ = std::move(graphic);
    if (graphic_)
        graphic_->OnChange = [this](TGraphic*) {
            if (OnChange)
                OnChange(this);
        };
    // Runs on every replacement, even when Clear finds the picture already empty.
    if (OnChange)
        OnChange(this);
}
