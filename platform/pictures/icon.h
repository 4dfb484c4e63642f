#pragma once
// An icon: one image with its transparency, as loaded from an .ICO file or an icon resource.
// Like the old platform's icons it is the system icon size (32 x 32) whatever the size of the
// image it was made from: drawing, saving and its width and height all use the image scaled
// to that size.

#include "platform/graphics/graphic.h"

#include <QImage>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TIcon : public TGraphic {
public:
    TIcon() = default;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    bool Empty() const override;
    // The system icon size (32), loaded or empty.
    int Width() const override;
    int Height() const override;
    // At the system icon size at rect's top left; transparent pixels leave the canvas showing.
    void Draw(TCanvas& canvas, const TRect& rect) const override;

    // An .ICO file: the image for the system icon size (else the nearest, richest colours).
    void LoadFromFile(const std::string& dosName) override;
    void LoadFromIcoData(std::span<const std::uint8_t> data, const std::string& nameForErrors);
    // One icon image as an icon resource or an .ICO entry stores it: a DIB with a
    // BITMAPINFOHEADER of doubled height (XOR bits, then the AND mask), or a PNG.
    void LoadFromResourceImage(std::span<const std::uint8_t> image);
    void LoadFromResourceImage(
        std::span<const std::uint8_t> image, const std::string& nameForErrors);

    // A standard .ICO of one image of the icon's size (32 x 32), 16 colours (4 bits, VGA
    // palette) and its AND mask, written atomically.
    void SaveToFile(const std::string& dosName) const override;
    std::vector<std::uint8_t> SaveToIcoData() const;

    void Assign(const TIcon& other); // raises OnChange
    void Assign(const QImage& image); // converted to ARGB32
    // The image as loaded, at its own size; Format_ARGB32, null while empty.
    const QImage& Image() const { return image_; }
    // The image at the system icon size, as it is drawn and saved; null while empty.
    const QImage& SizedImage() const { return sized_; }

private:
    void SetImage(QImage image);

    QImage image_;
    QImage sized_;
};
