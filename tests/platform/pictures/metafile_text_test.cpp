#include "platform/pictures/metafile_text.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>

using namespace wmf;

namespace {

QImage Draw(const TextFont& font, const std::u16string& codes)
{
    QImage img(400, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TextRun run;
    run.codes = codes;
    run.wide = std::any_of(codes.begin(), codes.end(), [](char16_t c) { return c > 0xFF; });
    run.ref = QPointF(4, 4);
    TextState state;
    state.opaque = false;
    TextFaces faces;
    DrawMetafileText(p, font, run, state, faces);
    return img;
}

} // namespace

// Programs write the Symbol face with the default character set too; it is symbol-encoded all
// the same, so 'a' is alpha either way.
TEST(MetafileText, SymbolFaceWhateverTheCharacterSet)
{
    TextFont symbol;
    symbol.height = -30;
    symbol.face = "Symbol";
    symbol.charset = 2;
    const QImage withCharset = Draw(symbol, u"abg");
    symbol.charset = 1;
    EXPECT_EQ(Draw(symbol, u"abg"), withCharset);
    TextFont plain = symbol;
    plain.face = "Liberation Serif";
    plain.charset = 0;
    EXPECT_NE(Draw(plain, u"abg"), withCharset);
}

// A Windows face missing here draws in an installed face of its kind: the metric-compatible
// free face, a close relative, or, for a name we do not know, fontconfig's match for its
// family bits (never a serif for a face without them).
TEST(MetafileText, MissingWindowsFacesDrawInAFaceOfTheirKind)
{
    struct Case {
        const char* face;
        int pitchAndFamily;
        const char* standIn;
    };
    const Case cases[] = {
        { "Calibri", 0, "Carlito" },
        { "Calibri", 0x22, "Carlito" },
        { "Cambria", 0, "Caladea" },
        { "Arial", 0, "Liberation Sans" },
        { "Times New Roman", 0, "Liberation Serif" },
        { "Courier New", 0, "Liberation Mono" },
        { "MS Serif", 0, "Liberation Serif" },
        { "Bookman Old Style", 0, "Liberation Serif" },
        { "MS Sans Serif", 0, "Liberation Sans" },
        { "Courier", 0, "Liberation Mono" },
        { "No Such Roman Face", 0x12, "serif" },
        { "No Such Swiss Face", 0x22, "sans-serif" },
        { "No Such Fixed Face", 0x31, "monospace" },
        { "No Such Face", 0, "sans-serif" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        TextFont f;
        f.height = -24;
        f.face = c.face;
        f.pitchAndFamily = c.pitchAndFamily;
        TextFont standIn = f;
        standIn.face = c.standIn;
        EXPECT_EQ(Draw(f, u"Hamburgefonts"), Draw(standIn, u"Hamburgefonts"));
    }
}

// Text is smoothed as the system draws it with font smoothing on, which is also how the other
// players draw it: its edges carry greys between the ink and the paper.
TEST(MetafileText, EdgesAreSmoothed)
{
    TextFont f;
    f.height = -24;
    f.face = "Liberation Serif";
    const QImage img = Draw(f, u"Hamburgefonts");
    int greys = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            greys += qGray(img.pixel(x, y)) > 40 && qGray(img.pixel(x, y)) < 215;
    EXPECT_GT(greys, 20);
}

// Symbol-encoded picture faces are not installed here: their codes draw the signs they stand
// for (a smiling face for Wingdings' "J", a check mark for its 0xFC), never the letters they
// are stored as.
TEST(MetafileText, PictureFacesDrawTheirSignsNotTheirLetters)
{
    struct Case {
        const char* face;
        std::u16string codes;
        std::u16string unicode;
        const char* signs = "Symbola";
    };
    const Case cases[] = {
        { "Wingdings", u"J\u00FC", u"\u263A\u2714" },
        { "Wingdings", u"\uF04A", u"\u263A" }, // as UTF-16 in the private-use page
        { "Webdings", u"a", u"\u2714" },
        // The equation editor's dot of a time derivative, placed over the letter before it.
        { "MT Extra", u"&", u"\u00A0\u0307", "DejaVu Serif" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        TextFont f;
        f.height = -30;
        f.face = c.face;
        f.charset = 2;
        TextFont plain = f;
        plain.face = "Liberation Sans";
        plain.charset = 0;
        TextFont signs = plain;
        signs.face = c.signs;
        const QImage img = Draw(f, c.codes);
        EXPECT_NE(img, Draw(plain, c.codes));
        EXPECT_EQ(img, Draw(signs, c.unicode));
    }
    // Codes that stand for nothing draw nothing, rather than their letters.
    TextFont f;
    f.height = -30;
    f.face = "Webdings";
    QImage blank(400, 60, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(Draw(f, u"\u00E9"), blank);
}

// Text is drawn as Qt draws it with the face's merging font: a face that holds every character
// draws them itself, and a character it lacks still comes from a fallback face, never as the
// face's empty box.
TEST(MetafileText, DrawsAsTheMergingFontDoes)
{
    struct Case {
        const char* face;
        int height;
        std::u16string text;
    };
    const Case cases[] = {
        { "Liberation Sans", -30, u"Hamburgefonts" },
        { "Arial", -30, u"Hamburgefonts" }, // missing here: fontconfig's choice
        { "Liberation Sans", -30, u"A\u2654\u4E2D" }, // a chess king and a Han character
        { "No Such Face", -30, u"x\u2603" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        TextFont f;
        f.height = c.height;
        f.face = c.face;
        QImage want(400, 60, QImage::Format_RGB32);
        want.fill(Qt::white);
        {
            QFont font;
            font.setFamilies(FaceFamilies(c.face, 0));
            font.setPixelSize(-c.height);
            font.setWeight(QFont::Normal);
            font.setStyleStrategy(QFont::PreferAntialias);
            QPainter p(&want);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(
                QPointF(4, 4 + QFontMetricsF(font).ascent()), QString::fromStdU16String(c.text));
        }
        EXPECT_EQ(Draw(f, c.text), want);
    }
}
