#include "platform/pictures/picture.h"

#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cctype>

std::string PictureExtension(const std::string& dosName)
{
    const auto dot = dosName.find_last_of('.');
    const auto sep = dosName.find_last_of("\\/:");
    if (dot == std::string::npos || (sep != std::string::npos && sep > dot))
        return {};
    return dosName.substr(dot);
}

void TPicture::LoadFromFile(const std::string& dosName)
{
    std::string ext = PictureExtension(dosName);
    std::string lower = ext;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    std::unique_ptr<TGraphic> graphic;
    if (lower == ".wmf")
        graphic = std::make_unique<TMetafile>();
    else if (lower == ".bmp")
        graphic = std::make_unique<TBitmap>();
    else if (lower == ".ico")
        graphic = std::make_unique<TIcon>();
    else
        throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
    graphic->LoadFromFile(dosName);
    SetGraphic(std::move(graphic));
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

void TPicture::Assign(const TPicture& other)
{
    if (&other == this)
        return;
    if (auto* b = other.Bitmap())
        Assign(*b);
    else if (auto* i = other.Icon())
        Assign(*i);
    else if (auto* m = other.Metafile())
        Assign(*m);
    else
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
    graphic_ = std::move(graphic);
    if (graphic_)
        graphic_->OnChange = [this](TGraphic*) {
            if (OnChange)
                OnChange(this);
        };
    if (OnChange)
        OnChange(this);
}
