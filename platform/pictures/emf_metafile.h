#pragma once
// An enhanced metafile (.EMF), played by our own record player.

#include "platform/graphics/graphic.h"

#include <QRect>

class QPainter;
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TEnhMetafile : public TGraphic {
public:
    struct Record {
        std::uint32_t type = 0;
        std::uint32_t offset = 0; // of the record's type field, in the data
        std::uint32_t size = 0; // the whole record's bytes
    };

    TEnhMetafile() = default;
    TEnhMetafile(const TEnhMetafile&) = delete;
    TEnhMetafile& operator=(const TEnhMetafile&) = delete;

    bool Empty() const override { return data_.empty(); }
    // The frame's size (hundredths of a millimetre) at 96 pixels per inch; without a frame,
    // the bounds' size in the reference device's pixels.
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Plays the records scaled into rect; never throws on damaged records (they are skipped).
    void Draw(TCanvas& canvas, const TRect& rect) const override;
    bool DrawReporting(TCanvas& canvas, const TRect& rect) const override;
    // Draws on a painter (whose transform and clip are kept); returns whether anything was
    // drawn. A file with EMF+ records is drawn from them when they draw the picture.
    bool PlayOn(QPainter& painter, const TRect& rect) const;

    void LoadFromFile(const std::string& dosName) override;
    // Parses the header and the record list once; throws EInvalidGraphic naming the file.
    void LoadFromData(std::span<const std::uint8_t> data, const std::string& nameForErrors);
    // Writes the file as it was loaded, atomically.
    void SaveToFile(const std::string& dosName) const override;

    void Assign(const TEnhMetafile& other);

    // The picture's box in the reference device's pixels: the frame, or the bounds.
    QRectF DeviceFrame() const { return deviceFrame_; }
    // Reference device pixels per millimetre.
    double PixelsPerMillimetreX() const { return pxPerMmX_; }
    double PixelsPerMillimetreY() const { return pxPerMmY_; }
    int HandleCount() const { return handles_; }
    // Whether the file carries EMF+ records in its comments.
    bool HasEmfPlus() const { return emfPlus_; }
    const std::vector<Record>& Records() const { return records_; }
    std::span<const std::uint8_t> Data() const { return data_; }

private:
    void Load(std::span<const std::uint8_t> data, const std::string& nameForErrors);

    std::vector<std::uint8_t> data_;
    std::vector<Record> records_;
    QRectF deviceFrame_;
    double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
    int handles_ = 0;
    bool emfPlus_ = false;
    int width_ = 0;
    int height_ = 0;
};
