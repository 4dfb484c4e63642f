#pragma once
// Base of the picture objects (bitmap, icon, metafile).

#include "platform/graphics/types.h"

#include <functional>
#include <string>

class TCanvas;

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Draws the picture into `rect` (scaled to it for bitmaps and metafiles; an icon draws at
    // its own size at the rectangle's top left, transparent parts leaving the canvas showing).
    virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;
    // Draws as Draw does and says whether anything was drawn: false for a metafile none of
    // whose records could be drawn, which is no picture to show or store.
    virtual bool DrawReporting(TCanvas& canvas, const TRect& rect) const
    {
        Draw(canvas, rect);
        return !Empty();
    }
    // Throw an exception naming the file and the fault on a damaged or unreadable file.
    virtual void LoadFromFile(const std::string& dosName) = 0;
    virtual void SaveToFile(const std::string& dosName) const = 0;

    // Raised after every change of the picture.
    std::function<void(TGraphic*)> OnChange;

protected:
    void Changed()
    {
        if (OnChange)
            OnChange(this);
    }
};

// The error of the picture loaders: message names the file and the fault.
#include <stdexcept>
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
