#pragma once
// Text of both metafile players: a logical font, a run of character codes and the device
// context's text settings, drawn with GDI's alignment, spacing and escapement.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wmf {

struct TextFont {
    int height = 0; // logical; negative: character height, positive: cell height
    int width = 0; // average character width, 0 for the face's own
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    int pitchAndFamily = 0;
    QString face;
};

struct TextRun {
    // Character codes: the bytes of an 8-bit string, or UTF-16 units when `wide`.
    std::u16string codes;
    bool wide = false;
    std::vector<double> dx; // logical advance of each character; empty for the face's own
    QPointF ref; // logical reference point
    std::uint32_t options = 0; // ETO_OPAQUE 2, ETO_CLIPPED 4, ETO_GLYPH_INDEX 0x10 (codes are
                               // glyph numbers of the named face)
    QRectF box; // device rectangle for ETO_OPAQUE and ETO_CLIPPED
};

struct TextState {
    QTransform toDevice; // logical to device
    int align = 0; // TA_ bits
    QColor color = Qt::black;
    QColor background = Qt::white;
    bool opaque = true; // background mode OPAQUE
    double charExtra = 0; // logical units added after each character
};

// What one player learns once about the installed fonts.
struct TextFaces {
    std::optional<bool> symbolFace; // whether a Symbol-encoded face is installed
};

// The families a Windows face is drawn in here: the face itself, then the installed face
// that stands in for it when it is missing (none for a name we do not know, which fontconfig
// then matches with the style hint).
QStringList FaceFamilies(const QString& face, int pitchAndFamily);

// The font to measure and draw `text` with. A font that merges builds a fallback list for its
// family (fontconfig sorts every installed font) for each script of the text, and one more for
// a stand-in listed after the face; text the chosen face holds in full never reaches a
// fallback, so it gets `font` without merging: the same face and glyphs, without the lists.
// Text with a character the face lacks keeps `font` as it is, its fallbacks with it.
QFont SettledFont(const QFont& font, const QString& text);

// Draws the run. The painter's transform is the device's, its clip and composition set by the
// caller; the clip may be narrowed for ETO_CLIPPED. Returns the run's advance in logical units
// along the x axis, for TA_UPDATECP.
double DrawMetafileText(QPainter& p, const TextFont& font, const TextRun& run,
    const TextState& state, TextFaces& faces);

} // namespace wmf
