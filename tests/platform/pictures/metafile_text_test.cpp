#include "platform/pictures/metafile_text.h"

#include <QImage>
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

// A Windows face missing here draws in an installed face of its kind, by its name or, for a
// name we do not know, by its family bits, rather than whatever the toolkit falls back to.
TEST(MetafileText, MissingWindowsFacesDrawInAFaceOfTheirKind)
{
    struct Case {
        const char* face;
        int pitchAndFamily;
        const char* standIn;
    };
    const Case cases[] = {
        { "MS Serif", 0, "Liberation Serif" },
        { "Bookman Old Style", 0, "Liberation Serif" },
        { "MS Sans Serif", 0, "Liberation Sans" },
        { "Courier", 0, "Liberation Mono" },
        { "No Such Roman Face", 0x12, "Liberation Serif" },
        { "No Such Swiss Face", 0x22, "Liberation Sans" },
        { "No Such Fixed Face", 0x31, "Liberation Mono" },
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
