#include "platform/pictures/metafile_text.h"

#include "platform/pictures/symbol_font_map.h"
#include "platform/text/text.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace wmf {

namespace {
constexpr double kMaxFontPixels = 4096;
constexpr double kCoordLimit = 1.0e6; // far outside any target

// The weighted mean of the lower-case letters and the space that the older TrueType tables
// record as their average character width. Newer faces record a plain mean over all their
// glyphs, which is much wider.
double AverageCharWidth(const QFontMetricsF& fm)
{
    static constexpr int kWeights[26] = { 64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56, 56,
        17, 4, 49, 56, 71, 31, 10, 18, 3, 18, 2 };
    double sum = 166 * fm.horizontalAdvance(QChar(' '));
    for (int i = 0; i < 26; ++i)
        sum += kWeights[i] * fm.horizontalAdvance(QChar('a' + i));
    return sum / 1000;
}

void SetStyleHint(QFont& font, int pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case 0x10:
        font.setStyleHint(QFont::Serif);
        break;
    case 0x20:
        font.setStyleHint(QFont::SansSerif);
        break;
    case 0x30:
        font.setStyleHint(QFont::Monospace);
        break;
    case 0x40:
        font.setStyleHint(QFont::Cursive);
        break;
    case 0x50:
        font.setStyleHint(QFont::Decorative);
        break;
    default:
        break;
    }
}

// The installed face that stands in for a Windows face missing here: the metric-compatible
// free faces first (Carlito for Calibri, Caladea for Cambria, Liberation for Arial, Times New
// Roman and Courier New), then close relatives. Empty for names we do not know: fontconfig
// then matches the name with the family and pitch bits' hint.
QString StandInFace(const QString& face, int pitchAndFamily)
{
    struct StandIn {
        const char* face;
        const char* standIn;
    };
    static constexpr StandIn kStandIns[] = {
        { "calibri", "Carlito" },
        { "calibri light", "Carlito" },
        { "cambria", "Caladea" },
        { "cambria math", "Caladea" },
        { "arial", "Liberation Sans" },
        { "helvetica", "Liberation Sans" },
        { "ms sans serif", "Liberation Sans" },
        { "ms shell dlg", "Liberation Sans" },
        { "small fonts", "Liberation Sans" },
        { "system", "Liberation Sans" },
        { "tahoma", "DejaVu Sans" },
        { "verdana", "DejaVu Sans" },
        { "comic sans ms", "Liberation Sans" },
        { "impact", "Liberation Sans Narrow" },
        { "arial narrow", "Liberation Sans Narrow" },
        { "modern", "Liberation Sans" },
        { "times new roman", "Liberation Serif" },
        { "times", "Liberation Serif" },
        { "tms rmn", "Liberation Serif" },
        { "ms serif", "Liberation Serif" },
        { "roman", "Liberation Serif" },
        { "bookman old style", "Liberation Serif" },
        { "garamond", "Liberation Serif" },
        { "book antiqua", "Liberation Serif" },
        { "century schoolbook", "Liberation Serif" },
        { "georgia", "DejaVu Serif" },
        { "courier new", "Liberation Mono" },
        { "courier", "Liberation Mono" },
        { "lucida console", "Liberation Mono" },
        { "fixedsys", "Liberation Mono" },
        { "terminal", "Liberation Mono" },
    };
    const QString key = face.trimmed().toLower();
    for (const StandIn& s : kStandIns)
        if (key == QLatin1String(s.face))
            return s.standIn;
    if ((pitchAndFamily & 0x03) == 1 && (pitchAndFamily & 0xF0) == 0)
        return "monospace"; // fixed pitch without a family: fontconfig's fixed face
    return {};
}

// What each code of the run draws, one string a code (a character of the basic plane, a
// surrogate pair, or nothing), so advances stay with the codes they belong to.
std::vector<QString> DecodeRun(const TextRun& run, SymbolFace symbol, bool symbolFace)
{
    std::vector<QString> pieces;
    pieces.reserve(run.codes.size());
    if (symbol != SymbolFace::None) {
        for (char16_t c : run.codes) {
            // Symbol text written as UTF-16 keeps its codes in the private-use page F0xx.
            const auto code = std::uint8_t(c >= 0xF000 && c <= 0xF0FF ? c - 0xF000 : c & 0xFF);
            if (symbolFace) {
                pieces.emplace_back(QChar(code));
                continue;
            }
            const char32_t u = SymbolCodeToUnicode(symbol, code);
            QString piece = u ? QString::fromUcs4(&u, 1) : QString();
            // An accent stands on a no-break space where the formula places it.
            if (!piece.isEmpty() && piece[0].isMark())
                piece.prepend(QChar(0x00A0));
            pieces.push_back(piece);
        }
        return pieces;
    }
    QString text;
    if (run.wide) {
        text = QString::fromUtf16(run.codes.data(), qsizetype(run.codes.size()));
    } else {
        std::string bytes;
        bytes.reserve(run.codes.size());
        for (char16_t c : run.codes)
            bytes.push_back(char(c & 0xFF));
        text = QString::fromStdString(Windows1252ToUtf8(bytes));
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            pieces.push_back(text.mid(i, 2));
            pieces.emplace_back(); // the low half's advance
            ++i;
            continue;
        }
        pieces.emplace_back(text[i]);
    }
    return pieces;
}

bool text_Holds(const QRawFont& raw, const QString& text)
{
    for (const char32_t c : text.toUcs4())
        if (!raw.supportsCharacter(c))
            return false;
    return true;
}

// Glyphs stretched far wider than their height overflow FreeType's rasteriser when Qt caches
// them as images, and Qt then copies from the glyph it failed to make: such text is drawn
// from its outlines instead.
constexpr double kMaxGlyphImageWidth = 1024;

bool text_TooWideForGlyphImages(const QTransform& t, const QFont& font)
{
    const double scale = std::hypot(t.m11(), t.m12());
    return font.pixelSize() * (font.stretch() > 0 ? font.stretch() : 100) / 100.0 * scale
        > kMaxGlyphImageWidth;
}

void text_Draw(QPainter& p, const QPointF& at, const QString& text, const QFont& font,
    const QColor& color, bool asOutlines)
{
    if (!asOutlines) {
        p.drawText(at, text);
        return;
    }
    QPainterPath outlines;
    outlines.addText(at, font, text);
    p.fillPath(outlines, color);
}
} // namespace

QStringList FaceFamilies(const QString& face, int pitchAndFamily)
{
    const QString standIn = StandInFace(face, pitchAndFamily);
    return standIn.isEmpty() ? QStringList { face } : QStringList { face, standIn };
}

QFont SettledFont(const QFont& font, const QString& text)
{
    QFont alone = font;
    alone.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    const QRawFont raw = QRawFont::fromFont(alone);
    return raw.isValid() && text_Holds(raw, text) ? alone : font;
}

double DrawMetafileText(
    QPainter& p, const TextFont& f, const TextRun& run, const TextState& state, TextFaces& faces)
{
    const QTransform& m = state.toDevice;
    const double sx = std::hypot(m.m11(), m.m12());
    const double sy = std::hypot(m.m21(), m.m22());
    // Symbol-encoded faces are so whatever character set the font asks for.
    const SymbolFace symbolKind = SymbolFaceOf(f.face, f.charset);
    const bool symbol = symbolKind != SymbolFace::None;
    QFont font;
    // A Symbol face (or its metric clone) takes the codes as they are and draws its own
    // Greek, brackets and operators; without one the codes become Unicode in a serif face.
    // The picture faces have no clones here: their codes become Unicode, drawn in a face
    // that has those signs.
    bool symbolFace = false;
    if (symbolKind == SymbolFace::Wingdings || symbolKind == SymbolFace::Webdings) {
        font.setFamilies({ "Symbola", "DejaVu Sans" });
    } else if (symbolKind == SymbolFace::MtExtra) {
        font.setFamilies({ "DejaVu Serif", "Symbola" });
    } else if (symbol) {
        font.setFamily("Symbol");
        if (!faces.symbolFace) {
            // Symbol-encoded: its letters are Greek, so it holds 'a' but not alpha.
            const QRawFont raw = QRawFont::fromFont(font);
            faces.symbolFace = QFontInfo(font).family().contains("Symbol", Qt::CaseInsensitive)
                && raw.supportsCharacter(QChar('a')) && !raw.supportsCharacter(QChar(0x03B1));
        }
        symbolFace = *faces.symbolFace;
        if (!symbolFace)
            font.setFamilies({ "DejaVu Serif", "DejaVu Sans" });
    } else {
        font.setFamilies(FaceFamilies(f.face, f.pitchAndFamily));
    }
    const bool glyphNumbers = run.options & 0x10; // ETO_GLYPH_INDEX
    const std::vector<QString> pieces = glyphNumbers ? std::vector<QString>(run.codes.size())
                                                     : DecodeRun(run, symbolKind, symbolFace);
    QString text;
    for (const QString& piece : pieces)
        text += piece;
    SetStyleHint(font, f.pitchAndFamily);
    double pixels = f.height == 0 ? 16 : std::abs(f.height * sy);
    pixels = std::clamp(pixels, 1.0, kMaxFontPixels);
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    if (f.height > 0) {
        // A positive height is the cell height: shrink to the character height.
        const double cell = QFontMetricsF(SettledFont(font, text)).height();
        if (cell > 0)
            font.setPixelSize(std::max(1, int(std::lround(pixels * pixels / cell))));
    }
    font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (f.width != 0) {
        // The width asks for an average character width: narrow or widen the face to it, or
        // tall brackets drawn at their natural width run into the characters beside them.
        // Text faces are matched by the mean their tables record, as the system matches them;
        // the Symbol stand-ins record a mean over far wider glyphs than Symbol's.
        // The Symbol mean is taken over the letters and the space: the settled family must
        // hold those as well.
        const QFontMetricsF metrics(SettledFont(
            font, symbol ? text + QStringLiteral(" abcdefghijklmnopqrstuvwxyz") : text));
        const double natural = symbol ? AverageCharWidth(metrics) : metrics.averageCharWidth();
        const double wanted = std::abs(f.width * sx);
        if (natural > 0 && wanted > 0)
            font.setStretch(std::clamp(int(std::lround(100 * wanted / natural)), 1, 4000));
    }
    font = SettledFont(font, text);
    const QFontMetricsF fm(font);
    // Glyph numbers index the named face itself: they are drawn by number when it is
    // installed. In any other face they would be other letters, so the run then keeps only
    // its box and its advance.
    std::optional<QRawFont> glyphFace;
    QList<quint32> glyphs;
    QList<QPointF> glyphAdvances;
    if (glyphNumbers && !f.face.trimmed().isEmpty()) {
        QFont named = font;
        named.setFamily(f.face.trimmed());
        const QRawFont raw = QRawFont::fromFont(named);
        // A face that cannot give its glyphs draws none: the painter would fault on it.
        if (raw.isValid() && !run.codes.empty()
            && QFontInfo(named).family().compare(f.face.trimmed(), Qt::CaseInsensitive) == 0) {
            glyphFace = raw;
            glyphs = QList<quint32>(run.codes.begin(), run.codes.end());
            glyphAdvances = glyphFace->advancesForGlyphIndexes(glyphs);
        }
    }

    std::vector<double> advances;
    double width = 0;
    const double extra = std::abs(state.charExtra * sx);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const double own = glyphFace && qsizetype(i) < glyphAdvances.size()
            ? glyphAdvances[qsizetype(i)].x() + extra
            : (pieces[i].isEmpty() ? 0 : fm.horizontalAdvance(pieces[i]) + extra);
        const double a = std::min(kCoordLimit, i < run.dx.size() ? std::abs(run.dx[i] * sx) : own);
        advances.push_back(a);
        width += a;
    }
    double left = 0;
    switch (state.align & 6) {
    case 2:
        left = -width;
        break; // TA_RIGHT
    case 6:
        left = -width / 2;
        break; // TA_CENTER
    default:
        break;
    }
    double baseline = fm.ascent(); // TA_TOP
    switch (state.align & 24) {
    case 8:
        baseline = -fm.descent();
        break; // TA_BOTTOM
    case 24:
        baseline = 0;
        break; // TA_BASELINE
    default:
        break;
    }

    if (run.options & 2) // ETO_OPAQUE
        p.fillRect(run.box, state.background);
    if (run.options & 4) // ETO_CLIPPED
        p.setClipRect(run.box, Qt::IntersectClip);
    const QPointF ref = m.map(run.ref);
    p.translate(std::clamp(ref.x(), -kCoordLimit, kCoordLimit),
        std::clamp(ref.y(), -kCoordLimit, kCoordLimit));
    // A world transform that turns the page turns the text with it.
    if (m.m12() != 0 || m.m21() != 0)
        p.rotate(std::atan2(m.m12(), m.m11()) * 180 / std::numbers::pi);
    if (f.escapement != 0)
        p.rotate(-double(f.escapement) / 10);
    if (state.opaque && !(run.options & 2))
        p.fillRect(QRectF(left, baseline - fm.ascent(), width, fm.height()), state.background);
    p.setFont(font);
    p.setPen(state.color);
    const bool asOutlines = text_TooWideForGlyphImages(p.transform(), font);
    if (glyphFace) {
        QList<QPointF> positions;
        double at = left;
        for (double a : advances) {
            positions.append(QPointF(at, baseline));
            at += a;
        }
        QGlyphRun glyphRun;
        glyphRun.setRawFont(*glyphFace);
        glyphRun.setGlyphIndexes(glyphs);
        glyphRun.setPositions(positions);
        glyphRun.setUnderline(f.underline);
        glyphRun.setStrikeOut(f.strikeOut);
        if (asOutlines) {
            QPainterPath outlines;
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                outlines.addPath(glyphFace->pathForGlyph(glyphs[i]).translated(positions[i]));
            p.fillPath(outlines, state.color);
        } else {
            p.drawGlyphRun(QPointF(0, 0), glyphRun);
        }
    } else if (run.dx.empty() && extra == 0) {
        text_Draw(p, QPointF(left, baseline), text, font, state.color, asOutlines);
    } else {
        double at = left;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (!pieces[i].isEmpty())
                text_Draw(p, QPointF(at, baseline), pieces[i], font, state.color, asOutlines);
            at += advances[i];
        }
    }
    if (sx == 0)
        return 0;
    return (m.m11() < 0 ? -1 : 1) * width / sx;
}

} // namespace wmf
