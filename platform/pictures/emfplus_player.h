#pragma once
// Plays the EMF+ records that GDI+ writes into an enhanced metafile's comments: the object
// table, the world, page and container transforms, clipping, and the drawing of shapes,
// paths, regions, images and strings, antialiased when the records ask for it.
//
// A file with EMF+ records is drawn from them, as GDI+ plays it: the EMF records of a dual
// file are its fallback for other readers and draw only after a GetDC record (until the next
// EMF+ record), where the writer drew through GDI. A dual file that uses a record we do not
// draw (effects, terminal-server records) is drawn from its fallback instead, so nothing is
// missing; in a file of EMF+ records alone such a record is skipped. A record whose object is
// missing or damaged is skipped too.

#include "platform/pictures/emfplus_objects.h"

#include <QPainter>
#include <QRect>
#include <array>
#include <optional>
#include <span>
#include <vector>

class TEnhMetafile;

namespace emfplus {

// What the records are drawn on: the painter, its transform when the picture began, the
// target box, and the mapping of the reference device's pixels to the target's.
struct Surface {
    QPainter& painter;
    QTransform base;
    QTransform toTarget;
    QRect target;
};

// Whether a comment record's data (after its size field) holds EMF+ records.
bool IsEmfPlusComment(std::span<const std::uint8_t> commentData);

// How a file's EMF+ records are to be drawn.
struct Plan {
    bool emfPlus = false; // the file starts its EMF+ records with their header
    bool dual = false; // it carries an EMF picture as well
    bool understood = true; // every EMF+ record is one the player draws
    bool drawing = false; // some EMF+ record draws, or hands drawing to the EMF records
    // Whether the EMF+ records draw the picture (else the EMF records alone do): a dual file
    // whose EMF+ records draw nothing, or draw with records we do not know, is drawn from
    // its EMF picture.
    bool Draws() const { return emfPlus && (!dual || (understood && drawing)); }
};
Plan PlanOf(const TEnhMetafile& mf);

class Player {
public:
    explicit Player(const Surface& surface);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Plays the EMF+ records of a comment record's data (after its size field). Damaged
    // records end the comment; nothing throws.
    void PlayComment(std::span<const std::uint8_t> commentData);
    // Whether the EMF records that follow draw: after a GetDC record, until the next EMF+
    // record.
    bool GdiDraws() const { return gdi_; }
    bool Drew() const { return drew_; }
    bool Ended() const { return ended_; }

private:
    struct State {
        QTransform world;
        QTransform container; // what the open containers add below the world transform
        int pageUnit = 1; // UnitDisplay
        double pageScale = 1;
        std::optional<QPainterPath> clip; // target pixels; none: the whole target
        bool antialias = false;
        bool textAntialias = true;
        bool sourceCopy = false;
        bool smoothImages = true;
        QPointF renderingOrigin;
    };

    void Record(std::uint16_t type, std::uint16_t flags, Reader& r);
    void ObjectRecord(std::uint16_t flags, Reader& r);

    double UnitPixels(int unit) const; // reference device pixels per unit
    QTransform Full() const; // world units to target pixels
    void Prepare();
    QBrush MakeBrush(const Brush& b) const;
    std::optional<Brush> BrushOf(std::uint16_t flags, std::uint32_t id) const;
    void Fill(const QPainterPath& world, const Brush& brush);
    void Stroke(const QPainterPath& world, std::uint32_t penId);
    void Combine(const QPainterPath& world, bool infinite, int mode);
    void ImageRecord(std::uint16_t flags, Reader& r, bool points);
    void DrawNested(const Image& image, const QRectF& source, const QTransform& unitToWorld);
    QFont MakeFont(const Font& f, double& emWorld) const;
    void StringRecord(std::uint16_t flags, Reader& r);
    void DriverStringRecord(std::uint16_t flags, Reader& r);

    template <class T> const T* Get(std::uint32_t id) const
    {
        return id < objects_.size() ? std::get_if<T>(&objects_[id]) : nullptr;
    }

    Surface s_;
    QPainter& p_;
    State st_;
    std::vector<std::pair<std::uint32_t, State>> saved_;
    std::array<TableObject, 64> objects_;
    std::vector<std::uint8_t> pending_; // an object continued over several records
    int pendingId_ = -1;
    double dpiX_ = 96, dpiY_ = 96;
    bool gdi_ = false;
    bool drew_ = false;
    bool ended_ = false;
};

} // namespace emfplus
