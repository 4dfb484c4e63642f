#pragma once
// A Windows metafile (.WMF), placeable or not, played by our own record player.

#include "platform/graphics/graphic.h"

#include <QRect>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TMetafile : public TGraphic {
public:
    struct Record {
        std::uint16_t function = 0;
        std::uint32_t offset = 0; // of the parameters, in the data
        std::uint32_t size = 0; // parameter bytes
    };

    TMetafile() = default;
    TMetafile(const TMetafile&) = delete;
    TMetafile& operator=(const TMetafile&) = delete;

    bool Empty() const override { return records_.empty() && data_.empty(); }
    // The extent in screen pixels: a placeable header's box scaled from its units per inch to
    // 96 per inch; without one, the SetViewportExt record's extent, else the SetWindowExt
    // record's extent at 1440 units per inch (or the unit of a fixed mapping mode), else the
    // box of what the records draw, one pixel per unit.
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Plays the records scaled into rect; never throws on damaged records (they are skipped).
    void Draw(TCanvas& canvas, const TRect& rect) const override;
    bool DrawReporting(TCanvas& canvas, const TRect& rect) const override;

    void LoadFromFile(const std::string& dosName) override;
    // Parses the header and the record list once; throws EInvalidGraphic naming the file.
    void LoadFromData(std::span<const std::uint8_t> data, const std::string& nameForErrors);
    // Writes the file as it was loaded (placeable header included), atomically.
    void SaveToFile(const std::string& dosName) const override;

    void Assign(const TMetafile& other);

    bool Placeable() const { return placeable_; }
    QRect Frame() const { return frame_; } // in the metafile's logical units
    int ObjectCount() const { return objectCount_; }
    const std::vector<Record>& Records() const { return records_; }
    std::span<const std::uint8_t> Data() const { return data_; }

private:
    void Load(std::span<const std::uint8_t> data, const std::string& nameForErrors);

    std::vector<std::uint8_t> data_;
    std::vector<Record> records_;
    bool placeable_ = false;
    QRect frame_;
    int objectCount_ = 0;
    int width_ = 0;
    int height_ = 0;
};
