#pragma once
// A picture of any format of the registry (picture_formats.h), chosen by the file's extension
// unless its content names another format.

#include "platform/pictures/bitmap.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/metafile.h"

#include <functional>
#include <memory>
#include <string>

class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // Throws EInvalidGraphic "Unknown picture file extension (.xyz)" for other kinds, or the
    // loader's error; the picture keeps what it held when loading fails.
    void LoadFromFile(const std::string& dosName);
    void SaveToFile(const std::string& dosName) const;

    TGraphic* Graphic() const { return graphic_.get(); }
    TBitmap* Bitmap() const { return dynamic_cast<TBitmap*>(graphic_.get()); }
    TIcon* Icon() const { return dynamic_cast<TIcon*>(graphic_.get()); }
    TMetafile* Metafile() const { return dynamic_cast<TMetafile*>(graphic_.get()); }

    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }
    void Draw(TCanvas& canvas, const TRect& rect) const;
    // Draws and says whether anything was drawn (TGraphic::DrawReporting).
    bool DrawReporting(TCanvas& canvas, const TRect& rect) const;

    // Deep copies.
    void Assign(const TPicture& other);
    void Assign(const TIcon& icon);
    void Assign(const TBitmap& bitmap);
    void Assign(const TMetafile& metafile);
    void Clear();

    std::function<void(TPicture*)> OnChange;

private:
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    std::unique_ptr<TGraphic> graphic_;
};

// The extension of a DOS name from its last "." (dot included), "" when it has none.
std::string PictureExtension(const std::string& dosName);
