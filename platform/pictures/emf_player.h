#pragma once
// Plays an enhanced metafile: each record is decoded and handed to the device context, one
// method per family of records.

#include "platform/graphics/types.h"
#include "platform/pictures/device_context.h"
#include "platform/pictures/emf_metafile.h"
#include "platform/pictures/emf_records.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <vector>

namespace emfplus {
class Player;
}

namespace emf {

// Draws the records scaled into rect; damaged records are skipped, nothing throws. Returns
// whether any record drew. With `plus`, each EMF+ comment goes to it and the EMF records
// play only where it hands drawing to them (after a GetDC record), as GDI+ plays a file.
bool PlayEnhMetafile(
    const TEnhMetafile& mf, QPainter& painter, const TRect& rect, emfplus::Player* plus = nullptr);

class EnhMetafilePlayer {
public:
    EnhMetafilePlayer(const TEnhMetafile& mf, QPainter& painter, const TRect& rect);
    void Play();
    bool Drew() const { return dc_.Drew(); }
    void SetEmfPlus(emfplus::Player* plus) { plus_ = plus; }

private:
    void Record(std::uint32_t type, Reader& r);

    // --- state, mapping, objects and clipping (emf_player.cpp) ----------------------------
    void StateRecord(std::uint32_t type, Reader& r);
    void MappingRecord(std::uint32_t type, Reader& r);
    void ObjectRecord(std::uint32_t type, Reader& r);
    void ClipRecord(std::uint32_t type, Reader& r);
    QRegion ReadRegion(Reader& r, std::uint32_t bytes) const;

    // --- drawing (emf_player_draw.cpp) ------------------------------------------------
    void LineRecord(std::uint32_t type, Reader& r);
    void PolyRecord(std::uint32_t type, Reader& r, bool small);
    void PolyPolyRecord(std::uint32_t type, Reader& r, bool small);
    void ShapeRecord(std::uint32_t type, Reader& r);
    void PathRecord(std::uint32_t type, Reader& r);
    void RegionRecord(std::uint32_t type, Reader& r);
    void GradientRecord(Reader& r);
    void TextRecord(std::uint32_t type, Reader& r);
    void SmallTextRecord(Reader& r);

    // --- bitmaps (emf_player_bitmaps.cpp) ---------------------------------------------
    QImage ReadDib(Reader& r, std::uint32_t usage, std::uint32_t offBmi, std::uint32_t cbBmi,
        std::uint32_t offBits, std::uint32_t cbBits, bool alpha) const;
    void BlitRecord(std::uint32_t type, Reader& r);
    gdi::Brush PatternBrush(std::uint32_t type, Reader& r) const;

    const TEnhMetafile& mf_;
    gdi::DeviceContext dc_;
    emfplus::Player* plus_ = nullptr;
};

} // namespace emf
