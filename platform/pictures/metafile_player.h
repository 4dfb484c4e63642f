#pragma once
// Plays a Windows metafile: each record is decoded and handed to the device context, one
// method per family of records.

#include "platform/graphics/types.h"
#include "platform/pictures/device_context.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/wmf_records.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <span>
#include <vector>

namespace wmf {

// Draws the records scaled into rect; damaged records are skipped, nothing throws.
// Returns whether any record drew.
bool PlayMetafile(const TMetafile& mf, QPainter& painter, const TRect& rect);

class MetafilePlayer {
public:
    MetafilePlayer(const TMetafile& mf, QPainter& painter, const TRect& rect);
    void Play();
    bool Drew() const { return dc_.Drew(); }

private:
    void Record(std::uint16_t fn, Reader& r);

    // --- state, mapping, objects and clipping (metafile_player.cpp) -----------------------
    void StateRecord(std::uint16_t fn, Reader& r);
    void MappingRecord(std::uint16_t fn, Reader& r);
    void ObjectRecord(std::uint16_t fn, Reader& r);
    void ClipRecord(std::uint16_t fn, Reader& r);
    QRegion ReadRegion(Reader& r);

    // --- drawing (metafile_player_draw.cpp) -------------------------------------------
    static std::vector<QPointF> ReadPoints(Reader& r, std::size_t count);
    // A box stored as bottom, right, top, left.
    static QRectF ReadBox(Reader& r, const char* what);
    void LineRecord(std::uint16_t fn, Reader& r);
    void ShapeRecord(std::uint16_t fn, Reader& r);
    void RegionRecord(std::uint16_t fn, Reader& r);
    void TextRecord(std::uint16_t fn, Reader& r);

    // --- bitmaps (metafile_player_bitmaps.cpp) ----------------------------------------
    void BlitRecord(std::uint16_t fn, Reader& r);
    // The old device-dependent bitmap: monochrome or 24-bit rows, padded to words.
    QImage ReadBitmap16(Reader& r, bool patternBrush) const;
    QImage ReadDib(Reader& r, std::uint16_t usage) const;

    const TMetafile& mf_;
    gdi::DeviceContext dc_;
};

} // namespace wmf
