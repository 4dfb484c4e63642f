#include "platform/graphics/canvas.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/icon.h"
#include "tests/fixtures/emf_fixtures.h"
#include "tests/fixtures/gdi_script.h"
#include "tests/platform/pictures/picture_builders.h"
#include "tests/support/temp_drives.h"
#include "viewer/conversion.h"
#include "viewer/picture_export.h"
#include "viewer/raster_op_device.h"
#include "viewer/thumbnail_command.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

using namespace testpic;

namespace {

// A 32 x 32 icon of VGA colour 12 (blue) with four transparent columns on the left, and
// optionally a larger image of one colour beside it.
Bytes TwoSizeIco(bool withLarge)
{
    // The palette holds 0xRRGGBB values, so 0x0000FF is blue here; in the metafile builders below
    // the same number is red.
    std::vector<std::uint32_t> pal(16, 0);
    pal[12] = 0x0000FF;
    // Four bits a pixel make 32 * 32 / 2 = 512 bytes, and each 0xCC byte holds two pixels of
    // palette index 12.
    Bytes bits(32 * 32 / 2, 0xCC);
    // The transparency mask follows the colours, one bit a pixel and four bytes a row. 0xF0 sets
    // the first four bits, so columns 0 to 3 are transparent and the other 28 opaque.
    for (int row = 0; row < 32; ++row)
        bits.insert(bits.end(), { 0xF0, 0, 0, 0 });
    // The DIB is declared 64 high for a 32-pixel icon because an icon's header counts the colour
    // rows and the mask rows together.
    std::vector<IcoImage> images = { { 32, 32, 4, Dib(32, 64, 4, pal, bits) } };
    if (withLarge) {
        // Opaque all over, so even a corner pixel tells the two images apart: at (1, 1) this one
        // is green and the small one transparent.
        QImage green(64, 64, QImage::Format_ARGB32);
        green.fill(0xFF00FF00u);
        images.push_back({ 64, 64, 32, Png(green) });
    }
    return Ico(images);
}

// A missing or unreadable file gives a null image, so the callers' size checks fail on it.
// Converting to ARGB32 gives opaque pixels an alpha of FF whatever format the file used, which
// lets tests compare whole pixel values.
QImage ReadImage(const std::filesystem::path& host)
{
    QImage image(QString::fromStdString(host.string()));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The image as it shows on white.
QImage OnWhite(const QImage& image)
{
    // RGB32 carries no alpha, so two results can be compared directly even when one source was
    // transparent and the other already white.
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

// The mean shows a drift spread over the whole picture; farShare shows a small area that is
// plainly wrong, which a mean over many pixels would hide.
struct Difference {
    double mean = 0; // per channel, 0 to 255
    double farShare = 0; // pixels off by more than a third of the range
};

// Both images must have the same size and at least one pixel: the loops run over the first one's
// size and use the same coordinates in the second, and the sums are divided by the pixel count.
// The caller asserts equal sizes first.
Difference Compare(const QImage& a, const QImage& b)
{
    Difference d;
    const QImage x = OnWhite(a), y = OnWhite(b);
    long long sum = 0, far = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int dr = std::abs(qRed(p) - qRed(q)), dg = std::abs(qGreen(p) - qGreen(q)),
                      db = std::abs(qBlue(p) - qBlue(q));
            // Channel differences of 90, 10 and 0 add 100 to the sum and count the pixel as far
            // off, since the largest exceeds 85, a third of 255.
            sum += dr + dg + db;
            far += std::max({ dr, dg, db }) > 85;
        }
    const double pixels = double(x.width()) * x.height();
    d.mean = double(sum) / (3 * pixels);
    d.farShare = double(far) / pixels;
    return d;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, so a search for expected text in it fails.
std::string Slurp(const std::filesystem::path& host)
{
    std::ifstream in(host, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A red square of two thirds of an inch, clipped to its top left quarter.
Bytes ClippedWmf()
{
    // With 1440 units to the inch and 96 pixels to the inch, the square of 960 units is 64 pixels
    // wide and the clip of 480 units is 32. The SVG test looks for exactly these two numbers.
    Wmf w;
    w.Pen(5, 0, 0).Select(0).Brush(0, 0x0000FF).Select(1);
    // Metafile records store their arguments last first: bottom 480, right 480, top 0, left 0. The
    // clip has to come before the rectangle, as it affects only what is drawn after it.
    w.Rec(0x0416, { 480, 480, 0, 0 }); // IntersectClipRect
    w.Rectangle(0, 0, 960, 960);
    return w.Build(1440, 0, 0, 960, 960);
}

// An SVG as Qt's renderer draws it at `size`, on white.
QImage SvgOnWhite(const std::string& svg, QSize size)
{
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return out;
}

// A sample file of the tests' data and its SVG, made on drive T: (mapped here).
std::pair<std::string, std::string> SampleAsSvg(TempDrives& drives, const std::string& sample)
{
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    const std::string source = Slurp(TestDataPath(sample));
    drives.Write('T', "SAMPLE.EMF", source);
    ExportPictureFile("T:\\SAMPLE.EMF", OutputFormat::Svg);
    return { source, Slurp(root / "SAMPLE.svg") };
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(PictureExport, FormatsNamesAndSizes)
{
    // Format names match in any letter case; an unknown or empty name gives no value rather than a
    // default.
    EXPECT_EQ(OutputFormatNamed("png"), OutputFormat::Png);
    EXPECT_EQ(OutputFormatNamed("SVG"), OutputFormat::Svg);
    EXPECT_EQ(OutputFormatNamed("Pdf"), OutputFormat::Pdf);
    EXPECT_EQ(OutputFormatNamed("bmp"), OutputFormat::Bmp);
    EXPECT_EQ(OutputFormatNamed("jpeg"), std::nullopt);
    EXPECT_EQ(OutputFormatNamed(""), std::nullopt);

    // Only what follows the last dot of the file name is replaced, so "a.b.ico" keeps "a.b" and
    // the dot in the folder DIR.X is left alone. A bitmap exported as a bitmap gets its own name
    // back, which is why the exporter has to refuse that case.
    const std::tuple<const char*, OutputFormat, const char*> names[] = {
        { "C:\\ART\\VAN.WMF", OutputFormat::Png, "C:\\ART\\VAN.png" },
        { "a.b.ico", OutputFormat::Svg, "a.b.svg" },
        { "C:\\DIR.X\\NOEXT", OutputFormat::Pdf, "C:\\DIR.X\\NOEXT.pdf" },
        { "pic.bmp", OutputFormat::Bmp, "pic.bmp" },
    };
    for (auto [in, format, out] : names)
        EXPECT_EQ(OutputNameFor(in, format), out) << in;

    // A side may be 1 to 16384, and the product is limited as well: 16384x16384 passes both side
    // checks but has 268,435,456 pixels. The whole text must match, so a leading space or a third
    // number is refused.
    const std::pair<const char*, std::optional<QSize>> sizes[] = {
        { "64x32", QSize(64, 32) },
        { "1X1", QSize(1, 1) },
        { "16384x1", QSize(16384, 1) },
        { "16385x1", std::nullopt },
        { "16384x16384", std::nullopt }, // more pixels than any picture may have
        { "0x10", std::nullopt },
        { "-5x10", std::nullopt },
        { "64", std::nullopt },
        { "64x", std::nullopt },
        { "x64", std::nullopt },
        { "64x32x2", std::nullopt },
        { " 64x32", std::nullopt },
    };
    for (auto [text, size] : sizes)
        EXPECT_EQ(ParseOutputSize(text), size) << text;
}

TEST(PictureExport, ConvertArguments)
{
    ConvertArguments parsed;
    std::ostringstream err;
    // Options may stand between the files, and the files keep their order.
    ASSERT_TRUE(
        ParseConvertArguments({ "a.wmf", "--size", "10x20", "--to", "svg", "b.ico" }, parsed, err));
    EXPECT_EQ(parsed.format, OutputFormat::Svg);
    EXPECT_EQ(parsed.size, QSize(10, 20));
    EXPECT_EQ(parsed.files, (std::vector<std::string> { "a.wmf", "b.ico" }));
    // After "--" everything is a file name, even "--to". The structure still holds Svg and the two
    // files from the call before, so this also checks that parsing starts again from the defaults.
    ASSERT_TRUE(ParseConvertArguments({ "--", "--to" }, parsed, err));
    EXPECT_EQ(parsed.format, OutputFormat::Bmp);
    EXPECT_EQ(parsed.files, (std::vector<std::string> { "--to" }));

    const std::pair<std::vector<std::string>, const char*> bad[] = {
        { { "--to", "gif", "a.wmf" }, "--to takes bmp, png, svg or pdf, not \"gif\"" },
        { { "a.wmf", "--to" }, "--to needs a value" },
        { { "--size", "big", "a.wmf" }, "--size takes WIDTHxHEIGHT" },
        { { "--scale", "2", "a.wmf" }, "unknown option --scale for --convert" },
    };
    for (const auto& [args, message] : bad) {
        // A new stream for each case, so a message left from an earlier one can't satisfy the
        // search.
        std::ostringstream e;
        EXPECT_FALSE(ParseConvertArguments(args, parsed, e)) << message;
        EXPECT_NE(e.str().find(message), std::string::npos) << e.str();
    }
}

TEST(PictureExport, ConvertCommandWritesTheChosenFormatAtTheChosenSize)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "VAN.WMF", AsString(RedBlueWmf()));
    drives.Write('T', "ICON.ICO", AsString(TwoSizeIco(false)));
    const std::string van = (root / "VAN.WMF").string(), icon = (root / "ICON.ICO").string();
    std::ostringstream out, err;
    // The command takes host paths, not DOS names, and puts each result beside its source. It
    // prints one output path a line in the order of the arguments, so a script can read them back.
    EXPECT_EQ(RunConvertCommand({ "--to", "png", "--size", "48x32", van, icon }, out, err), 0)
        << err.str();
    EXPECT_EQ(out.str(), (root / "VAN.png").string() + "\n" + (root / "ICON.png").string() + "\n");
    EXPECT_EQ(ReadImage(root / "VAN.png").size(), QSize(48, 32));
    // The requested size is taken as it stands: the square icon comes out 48 x 32 too, not fitted
    // into a 32 x 32 square.
    EXPECT_EQ(ReadImage(root / "ICON.png").size(), QSize(48, 32));
    EXPECT_FALSE(std::filesystem::exists(root / "VAN.bmp"));

    // Mistakes in the arguments give status 2 and the usage text, with nothing on the output
    // stream. The last two cases name a picture that exists, so it is the option that makes them
    // fail.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             {}, { "--to", "svg" }, { "--to", "tiff", van }, { "--size", "0x0", van } }) {
        std::ostringstream o, e;
        EXPECT_EQ(RunConvertCommand(args, o, e), 2) << e.str();
        EXPECT_NE(e.str().find("usage: artvane --convert"), std::string::npos) << e.str();
        EXPECT_EQ(o.str(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(root / "VAN.svg"));
}

TEST(PictureExport, PngKeepsTransparencyAndSizeAndMatchesTheBitmapOnWhite)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    // An inverting raster operation over part of the picture: on transparency it has no
    // meaning, so the PNG shows what the bitmap shows.
    Wmf inverted;
    // Green fills 720 of 1440 units, which is pixels 0 to 47 of a picture 96 pixels wide.
    inverted.Brush(0, 0x00FF00).Select(0).Rectangle(0, 0, 720, 720);
    // Read last first, the arguments are x 360, y 360, width 1080 and height 1080, then the raster
    // operation in two words. The inverted area runs from pixel 24 to the edge, so it covers part
    // of the green and part of the untouched background.
    inverted.Rec(0x061D, { 0x0009, 0x0055, 1080, 1080, 360, 360 }); // PATBLT DSTINVERT
    drives.Write('T', "INV.WMF", AsString(inverted.Build(1440, 0, 0, 1440, 1440)));
    drives.Write('T', "VAN.WMF", AsString(RedBlueWmf()));
    drives.Write('T', "ICON.ICO", AsString(TwoSizeIco(false)));

    EXPECT_EQ(ExportPictureFile("T:\\VAN.WMF", OutputFormat::Png), "T:\\VAN.png");
    const QImage van = ReadImage(root / "VAN.png");
    ASSERT_EQ(van.size(), QSize(96, 64));
    EXPECT_EQ(van.pixel(10, 10), 0xFFFF0000u);
    // (72, 32) lies in the blue ellipse, while the corner (95, 0) tested next is inside its
    // bounding box but outside its curve.
    EXPECT_EQ(van.pixel(72, 32), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(van.pixel(95, 0)), 0) << "outside the ellipse nothing is drawn";

    ExportPictureFile("T:\\ICON.ICO", OutputFormat::Png);
    const QImage icon = ReadImage(root / "ICON.png");
    ASSERT_EQ(icon.size(), QSize(32, 32));
    // Column 1 is among the four masked columns and column 10 is past them.
    EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0);
    EXPECT_EQ(icon.pixel(10, 10), 0xFF0000FFu);

    for (const char* file : { "VAN.WMF", "ICON.ICO", "INV.WMF" }) {
        const std::string dos = std::string("T:\\") + file;
        const std::string stem = std::filesystem::path(file).stem().string();
        ExportPictureFile(dos, OutputFormat::Png);
        ConvertToBitmap(dos);
        // Equality is exact here, with no tolerance: both formats must come from the same drawing
        // and differ in transparency alone.
        EXPECT_EQ(
            OnWhite(ReadImage(root / (stem + ".png"))), OnWhite(ReadImage(root / (stem + ".bmp"))))
            << file;
    }
    // Pixel 50 is 750 units in: past the green square, which ends at 720, but inside the inverted
    // area. Nothing was drawn there before, so the inversion must act on white and give black.
    EXPECT_EQ(ReadImage(root / "INV.png").pixel(50, 50), 0xFF000000u) << "white inverted";
}

TEST(PictureExport, SizeScalesAndIconsDrawTheirLargestImage)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "VAN.WMF", AsString(RedBlueWmf()));
    drives.Write('T', "TWO.ICO", AsString(TwoSizeIco(true)));

    // Twice the natural width of 96 and four times the height of 64, so the axes scale separately.
    // Point (90, 250) goes back to about (45, 62) in the red box, and (150, 128) to (75, 32) in
    // the blue ellipse.
    ExportPictureFile("T:\\VAN.WMF", OutputFormat::Png, QSize(192, 256));
    const QImage van = ReadImage(root / "VAN.png");
    ASSERT_EQ(van.size(), QSize(192, 256));
    EXPECT_EQ(van.pixel(90, 250), 0xFFFF0000u);
    EXPECT_EQ(van.pixel(150, 128), 0xFF0000FFu);

    // At the icon size the icon's own 32 x 32 image, at any other its largest, scaled.
    ExportPictureFile("T:\\TWO.ICO", OutputFormat::Png);
    EXPECT_EQ(ReadImage(root / "TWO.png").pixel(10, 10), 0xFF0000FFu);
    ExportPictureFile("T:\\TWO.ICO", OutputFormat::Png, QSize(48, 48));
    const QImage large = ReadImage(root / "TWO.png");
    ASSERT_EQ(large.size(), QSize(48, 48));
    // The small image is transparent in this corner, so green proves that the large image was
    // drawn and scaled down, not the small one scaled up.
    EXPECT_EQ(large.pixel(1, 1), 0xFF00FF00u);
    ExportPictureFile("T:\\TWO.ICO", OutputFormat::Bmp, QSize(16, 16));
    EXPECT_EQ(ReadImage(root / "TWO.bmp").size(), QSize(16, 16));
}

TEST(PictureExport, SvgAndPdfKeepShapesAndTextAsVectors)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "TEXT.WMF", Slurp(TestDataPath("wmf/text.wmf")));
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    drives.Write('T', "PIC.BMP", AsString(EncodeBmp24(image)));

    ExportPictureFile("T:\\TEXT.WMF", OutputFormat::Svg);
    const std::string svg = Slurp(root / "TEXT.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("<text"), std::string::npos);
    EXPECT_EQ(svg.find("<image"), std::string::npos);
    ExportPictureFile("T:\\PIC.BMP", OutputFormat::Svg);
    EXPECT_NE(Slurp(root / "PIC.svg").find("<image"), std::string::npos);
    // Qt's generator drops clipping: the drawing under a clip is grouped under its clip path.
    drives.Write('T', "CLIP.WMF", AsString(ClippedWmf()));
    ExportPictureFile("T:\\CLIP.WMF", OutputFormat::Svg);
    const std::string clipped = Slurp(root / "CLIP.svg");
    EXPECT_NE(clipped.find(R"(<clipPath id="clip0"><path d="M0 0H32V32H0Z")"), std::string::npos)
        << clipped;
    EXPECT_LT(clipped.find(R"x(<g clip-path="url(#clip0)">)x"), clipped.find("L64,64"));

    ExportPictureFile("T:\\TEXT.WMF", OutputFormat::Pdf);
    const std::string pdf = Slurp(root / "TEXT.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    EXPECT_NE(pdf.find("/FontFile"), std::string::npos) << "text is kept as text in a font";
    EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
}

TEST(PictureExport, APictureIsNeverWrittenOverItself)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    QImage image(4, 2, QImage::Format_Indexed8);
    image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    image.fill(1);
    ASSERT_TRUE(image.save(QString::fromStdString((root / "PIC.BMP").string()), "BMP"));
    const std::string before = drives.Read(root / "PIC.BMP");
    // The output name equals the input name, so the export throws even though a different size is
    // asked for. The bytes are compared afterwards to show that the source wasn't touched before
    // the refusal.
    EXPECT_THROW(ExportPictureFile("T:\\PIC.BMP", OutputFormat::Bmp, QSize(8, 4)), EInvalidGraphic);
    EXPECT_EQ(drives.Read(root / "PIC.BMP"), before);
    ExportPictureFile("T:\\PIC.BMP", OutputFormat::Png);
    EXPECT_EQ(ReadImage(root / "PIC.png").pixel(3, 1), 0xFFFFFFFFu);
}

TEST(PictureExport, ACaseTwinOfTheOutputIsLeftAlone)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "VAN.WMF", AsString(RedBlueWmf()));
    // On a case-sensitive host VAN.PNG and VAN.png are two files, though DOS treats them as one
    // name. The exporter must create its own lower-case spelling and not open the twin that is
    // already there.
    drives.Write('T', "VAN.PNG", "someone else's");
    drives.Write('T', "VAN.SVG", "someone else's");
    EXPECT_EQ(ExportPictureFile("T:\\VAN.WMF", OutputFormat::Png), "T:\\VAN.png");
    EXPECT_EQ(ExportPictureFile("T:\\VAN.WMF", OutputFormat::Svg), "T:\\VAN.svg");
    EXPECT_EQ(drives.Read(root / "VAN.PNG"), "someone else's");
    EXPECT_EQ(drives.Read(root / "VAN.SVG"), "someone else's");
    EXPECT_EQ(ReadImage(root / "VAN.png").size(), QSize(96, 64));
}

TEST(PictureExport, IconSavedAsPngAtTheIconSizeOrItsOwn)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    QImage source(48, 48, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    // One red pixel in the far corner of a transparent image: it stays exact at (47, 47) only if
    // the icon is saved at its own size without scaling.
    source.setPixel(47, 47, 0xFFFF0000u);
    TIcon icon;
    icon.Assign(source);
    // An extension other than PNG is answered with false and no file, leaving the caller to save
    // in another way. The extension counts in either letter case.
    EXPECT_FALSE(SaveIconAsPng(icon, "T:\\ICON.BMP"));
    EXPECT_TRUE(SaveIconAsPng(icon, "T:\\SMALL.PNG"));
    // The last argument asks for the icon's own 48 x 48; without it the icon is saved at 32 x 32.
    EXPECT_TRUE(SaveIconAsPng(icon, "T:\\own.png", true));
    EXPECT_EQ(ReadImage(root / "SMALL.PNG").size(), QSize(32, 32));
    const QImage own = ReadImage(root / "own.png");
    ASSERT_EQ(own.size(), QSize(48, 48));
    EXPECT_EQ(own.pixel(47, 47), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(own.pixel(0, 0)), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "ICON.BMP"));
}

// rsvg-convert, pdftoppm and ImageMagick read our SVG, PDF and PNG files of every example
// picture and of enhanced metafiles, and see what our own bitmap of it shows, within their
// antialiasing.
TEST(PictureExport, OtherReadersSeeWhatTheBitmapShows)
{
    const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    const QString convert = QStandardPaths::findExecutable("convert");
    if (rsvg.isEmpty() || pdftoppm.isEmpty() || convert.isEmpty())
        GTEST_SKIP() << "rsvg-convert, pdftoppm or ImageMagick is not installed";
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    const auto examples = TestDataDir() / ".." / ".." / "examples" / "clipart";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(examples))
        if (entry.path().extension() != ".py")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names)
        drives.Write('T', name, Slurp(examples / name));
    for (const char* name : { "figures.emf", "lettering.emf", "poi_vector_image.emf" }) {
        drives.Write('T', name, Slurp(TestDataPath(std::string("emf/") + name)));
        names.push_back(name);
    }
    drives.Write('T', "clipped.wmf", AsString(ClippedWmf()));
    names.push_back("clipped.wmf");
    // Hatched and bitmap-patterned fills.
    drives.Write('T', "fulltest.wmf", Slurp(TestDataPath("wmf/fulltest.wmf")));
    names.push_back("fulltest.wmf");
    // A Times New Roman narrowed to half its width.
    testemf::Emf narrow;
    narrow.width = 200;
    narrow.height = 60;
    narrow.Font(1, -40, u"Times New Roman", 0, 0, 400, 8).Select(1).Rec(18, { 1 });
    narrow.TextW(4, 4, u"MMMMMMMMMM");
    const auto narrowBytes = narrow.Build();
    drives.Write('T', "narrow.emf", std::string(narrowBytes.begin(), narrowBytes.end()));
    names.push_back("narrow.emf");

    const auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit
            && p.exitCode() == 0;
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const std::string dos = "T:\\" + name;
        const std::string stem = std::filesystem::path(name).stem().string();
        ExportPicture picture;
        picture.LoadFromFile(dos);
        const QSize size = picture.NaturalSize();
        const QImage reference
            = OnWhite(DecodeBmp(RenderPicture(picture, OutputFormat::Bmp, size, name), name));
        for (const OutputFormat format :
            { OutputFormat::Png, OutputFormat::Svg, OutputFormat::Pdf })
            ExportPictureFile(dos, format);
        const auto host = [&](const std::string& ext) {
            return QString::fromStdString((root / (stem + ext)).string());
        };
        const QString w = QString::number(size.width()), h = QString::number(size.height());
        ASSERT_TRUE(run(rsvg, { "-w", w, "-h", h, "-o", host(".svg.png"), host(".svg") }));
        // Below four times its size poppler smooths every image; at four it copies pixels.
        const QString w4 = QString::number(4 * size.width()),
                      h4 = QString::number(4 * size.height());
        ASSERT_TRUE(run(pdftoppm,
            { "-png", "-singlefile", "-scale-to-x", w4, "-scale-to-y", h4, host(".pdf"),
                host(".pdf") }));
        ASSERT_TRUE(run(convert,
            { host(".png"), "-background", "white", "-alpha", "remove",
                "ppm:" + host(".png.ppm") }));
        const std::pair<const char*, QString> seen[] = {
            { "png", host(".png.ppm") },
            { "svg", host(".svg.png") },
            { "pdf", host(".pdf.png") },
        };
        for (const auto& [format, file] : seen) {
            QImage theirs = QImage(file).convertToFormat(QImage::Format_ARGB32);
            if (theirs.size() == 4 * size)
                theirs = theirs.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            ASSERT_EQ(theirs.size(), size) << format;
            const Difference d = Compare(theirs, reference);
            // In the PDF one-pixel outlines on whole coordinates come out antialiased over two
            // pixels (about 13 and 9 % on the house); the SVG puts them on the pixels the
            // bitmap lights (under 3). A shape left out or misplaced, or a clip lost, is far
            // more.
            // Where text is most of the picture, the other rasteriser's glyph edges differ by
            // about 8; the narrowed run drawn at the face's own width differs by 43.
            const double svgLimit = name == "narrow.emf" ? 12.0 : 6.0;
            EXPECT_LT(d.mean, std::string_view(format) == "svg" ? svgLimit : 15.0) << format;
            EXPECT_LT(d.farShare, 0.12) << format;
        }
    }
}

// A file none of whose records we can draw is no picture: every output refuses it, writing
// nothing, and so does the thumbnailer, whose caller then shows the type's icon instead of
// caching a blank picture as good.
TEST(PictureExport, NothingDrawableIsRefusedByEveryOutput)
{
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    testemf::Emf blank;
    blank.Rec(0x7777, { 1, 2, 3 }).Rec(18, { 1 }); // an unknown record and a mode setting
    const auto bytes = blank.Build();
    drives.Write('T', "BLANK.EMF", std::string(bytes.begin(), bytes.end()));
    const std::string file = (root / "BLANK.EMF").string();
    for (const char* format : { "bmp", "png", "svg", "pdf" }) {
        SCOPED_TRACE(format);
        std::ostringstream out, err;
        EXPECT_EQ(RunConvertCommand({ "--to", format, file }, out, err), 1);
        EXPECT_NE(
            err.str().find("BLANK.EMF: nothing in the picture can be drawn"), std::string::npos)
            << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_FALSE(std::filesystem::exists(root / (std::string("BLANK.") + format)));
    }
    std::ostringstream err;
    EXPECT_EQ(RunThumbnailCommand({ "128", file, (root / "blank.png").string() }, err), 1);
    EXPECT_NE(err.str().find("nothing in the picture can be drawn"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root / "blank.png"));
}

// A real file whose text is clipped to its page, a clip made from a path: the SVG writes
// each clip once, as the rectangles it is, and stays a small multiple of the source (before,
// 841 clip paths of one-pixel steps made 31 MB of it).
TEST(PictureExport, SvgClipsAreSharedAndWrittenAsTheirRectangles)
{
    TempDrives drives;
    const auto [source, svg] = SampleAsSvg(drives, "emf/poi_SimpleEMF_mac.emf");
    EXPECT_LT(svg.size(), 5 * source.size());
    std::size_t clips = 0;
    for (std::size_t at = svg.find("<clipPath"); at != std::string::npos;
         at = svg.find("<clipPath", at + 1)) {
        ++clips;
        const std::string clip = svg.substr(at, svg.find("</clipPath>", at) - at);
        EXPECT_EQ(clip.find('L'), std::string::npos) << "a staircase of steps: " << clip;
    }
    EXPECT_LE(clips, 4u);
    // Every fill and clip the drawing refers to is defined.
    for (std::size_t at = svg.find("url(#"); at != std::string::npos;
         at = svg.find("url(#", at + 1)) {
        const std::string id = svg.substr(at + 5, svg.find(')', at) - at - 5);
        EXPECT_NE(svg.find("id=\"" + id + "\""), std::string::npos) << id;
    }
}

// Characters placed one by one (each its own draw) are one group of text elements under one
// transform and face, a new element only where a character is not where the face's own
// advance puts it: the SVG of a real file of such text stays a small multiple of it (an
// element and a group for each character made 12.6 times its size), and every renderer puts
// each character where the bitmap has it.
TEST(PictureExport, SvgTextOfPlacedCharactersIsOneGroupKeepingEachPosition)
{
    TempDrives drives;
    const auto [source, vector] = SampleAsSvg(drives, "emf/poi_vector_image.emf");
    EXPECT_LT(vector.size(), 4 * source.size());
    const auto root = drives.Host('T');

    // Ten characters spread far wider than the face sets them, then three at their own
    // advances: two elements for the first run's ends would be wrong, so each is placed.
    testemf::Emf spread;
    spread.width = 320;
    spread.height = 60;
    spread.Font(1, -24, u"Liberation Sans").Select(1).Rec(18, { 1 });
    spread.TextW(4, 4, u"WiWiWiWiWi", { 30, 30, 30, 30, 30, 30, 30, 30, 30, 30 });
    spread.TextW(4, 30, u"Wi&");
    const auto bytes = spread.Build();
    drives.Write('T', "SPREAD.EMF", std::string(bytes.begin(), bytes.end()));
    ExportPictureFile("T:\\SPREAD.EMF", OutputFormat::Svg);
    const std::string svg = Slurp(root / "SPREAD.svg");
    EXPECT_EQ(Occurrences(svg, "font-family="), 2u) << svg;
    EXPECT_EQ(Occurrences(svg, "<text"), 11u) << svg;
    EXPECT_NE(svg.find(">Wi&amp;</text>"), std::string::npos) << svg;
    ExportPicture picture;
    picture.LoadFromFile("T:\\SPREAD.EMF");
    const QImage bitmap = OnWhite(RenderTransparent(picture, picture.NaturalSize()));
    const Difference d = Compare(SvgOnWhite(svg, picture.NaturalSize()), bitmap);
    EXPECT_LT(d.mean, 4.0);
    EXPECT_LT(d.farShare, 0.02);
}

// Shapes and blits drawn under raster operations: SVG and PDF show what the PNG shows, an
// operation with a plain equivalent (all black, all white, the pen's inverse) as a shape in
// that colour, any other as the image of what it made where it drew, the rest as shapes.
TEST(PictureExport, SvgAndPdfShowWhatRasterOperationsMake)
{
    using testgdi::GdiScript;
    const auto backdrop = [](GdiScript& s) {
        s.NullPen().Brush(0, 0x0000FF).Rectangle(0, 0, 70, 70); // red
        s.Brush(0, 0xFF8000).Ellipse(40, 40, 120, 120); // azure
    };
    struct Case {
        const char* name;
        bool plain; // drawn with shapes alone
        std::function<void(GdiScript&)> draw;
    };
    const std::vector<std::uint32_t> quarters = { 0xFFFFFF, 0x00FF00, 0x0000FF, 0x808080 };
    const Case cases[] = {
        { "pens", false,
            [&](GdiScript& s) {
                backdrop(s);
                s.SetROP2(7).Pen(0, 5, 0xFFFFFF).Brush(0, 0x00FF00).Rectangle(20, 20, 100, 100);
                s.SetROP2(6).MoveTo(0, 110).LineTo(120, 10); // R2_NOT
                s.SetROP2(9).NullPen().Brush(0, 0x00FFFF).Ellipse(5, 60, 60, 115); // R2_MASKPEN
                s.SetROP2(13).Brush(0, 0x000000).Rectangle(100, 0, 120, 20);
            } },
        { "blits", false,
            [&](GdiScript& s) {
                backdrop(s);
                s.PatBlt(10, 10, 50, 100, 0x00550009); // DSTINVERT
                s.Brush(0, 0x00FFFF).PatBlt(60, 30, 50, 50, 0x005A0049); // PATINVERT
                s.StretchDib(30, 70, 80, 40, 0, 0, 2, 2, 2, 2, quarters, 0x00660046); // SRCINVERT
                s.StretchDib(0, 0, 40, 40, 0, 0, 2, 2, 2, 2, quarters, 0x008800C6); // SRCAND
                s.StretchDib(80, 0, 40, 20, 0, 0, 2, 2, 2, 2, quarters, 0x00330008); // NOTSRCCOPY
            } },
        { "plain", true,
            [&](GdiScript& s) {
                backdrop(s);
                s.SetROP2(1).Pen(0, 1, 0x00FF00).Brush(0, 0x00FF00).Rectangle(10, 10, 50, 50);
                s.SetROP2(4).Ellipse(60, 10, 110, 60); // R2_NOTCOPYPEN: magenta
                s.SetROP2(16).NullPen().Rectangle(20, 70, 100, 90); // R2_WHITE
                s.SetROP2(11).Brush(0, 0x000000).Rectangle(0, 0, 120, 120); // R2_NOP
                s.SetROP2(13).PatBlt(90, 90, 30, 30, 0x00000042); // BLACKNESS
            } },
    };
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    TempDrives drives;
    const auto root = drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    for (const Case& c : cases) {
        GdiScript script;
        c.draw(script);
        for (const bool wmf : { true, false }) {
            const std::string name = std::string(c.name) + (wmf ? ".wmf" : ".emf");
            SCOPED_TRACE(name);
            drives.Write('T', name, AsString(wmf ? script.Wmf() : script.Emf()));
            ExportPicture picture;
            picture.LoadFromFile("T:\\" + name);
            const QSize size = picture.NaturalSize();
            ASSERT_EQ(size, QSize(GdiScript::kSize, GdiScript::kSize));
            const QImage bitmap = OnWhite(RenderTransparent(picture, size));
            const auto svgBytes = RenderPicture(picture, OutputFormat::Svg, size, name);
            const std::string svg(svgBytes.begin(), svgBytes.end());
            EXPECT_EQ(svg.find("<image") == std::string::npos, c.plain) << svg;
            const Difference d = Compare(SvgOnWhite(svg, size), bitmap);
            EXPECT_LT(d.mean, 1.5) << "svg";
            EXPECT_LT(d.farShare, 0.01) << "svg";
            if (pdftoppm.isEmpty())
                continue;
            const std::string stem = std::filesystem::path(name).stem().string();
            ExportPictureFile("T:\\" + name, OutputFormat::Pdf);
            const QString pdf = QString::fromStdString((root / (stem + ".pdf")).string());
            QProcess p;
            // At four times its size poppler copies image pixels rather than smoothing them.
            p.start(pdftoppm,
                { "-png", "-singlefile", "-scale-to", QString::number(4 * size.width()), pdf,
                    pdf });
            ASSERT_TRUE(p.waitForFinished(20000) && p.exitCode() == 0);
            const QImage seen = QImage(pdf + ".png")
                                    .convertToFormat(QImage::Format_ARGB32)
                                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const Difference pd = Compare(seen, bitmap);
            EXPECT_LT(pd.mean, 6.0) << "pdf";
            EXPECT_LT(pd.farShare, 0.03) << "pdf";
        }
    }
}

// A metafile is drawn on transparency at once unless it draws with a raster operation, which
// means nothing there: either way the PNG is what the drawing shows on white and on black.
TEST(PictureExport, TransparentPictureIsTheDrawingOnWhiteAndOnBlack)
{
    using testgdi::GdiScript;
    const std::vector<std::uint32_t> quarters = { 0xFFFFFF, 0x00FF00, 0x0000FF, 0x808080 };
    const auto shapes = [&](GdiScript& s) {
        s.NullPen().Brush(0, 0x0000FF).Rectangle(0, 0, 70, 70);
        s.Pen(0, 3, 0x00FF00).Brush(0, 0xFF8000).Ellipse(40, 40, 118, 110);
        s.StretchDib(80, 0, 40, 20, 0, 0, 2, 2, 2, 2, quarters, 0x00CC0020); // SRCCOPY
    };
    const std::pair<const char*, std::function<void(GdiScript&)>> cases[] = {
        { "shapes and a copied bitmap", shapes },
        { "XOR pen",
            [&](GdiScript& s) {
                shapes(s);
                s.SetROP2(7).Pen(0, 5, 0xFFFFFF).Brush(0, 0x00FF00).Rectangle(20, 20, 100, 100);
            } },
        { "inverted line", [&](GdiScript& s) { s.SetROP2(6).MoveTo(0, 110).LineTo(120, 10); } },
        { "pattern inverted",
            [&](GdiScript& s) { s.Brush(0, 0x00FFFF).PatBlt(60, 30, 50, 50, 0x005A0049); } },
        { "bitmap ANDed",
            [&](GdiScript& s) {
                shapes(s);
                s.StretchDib(0, 0, 40, 40, 0, 0, 2, 2, 2, 2, quarters, 0x008800C6);
            } },
    };
    const auto on = [](const ExportPicture& picture, QSize size, QRgb background) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(background);
        TCanvas canvas(&image);
        picture.Draw(canvas, QRect(QPoint(0, 0), size));
        return image;
    };
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    for (const auto& [name, draw] : cases) {
        GdiScript script;
        draw(script);
        for (const bool wmf : { true, false }) {
            SCOPED_TRACE(std::string(name) + (wmf ? " (WMF)" : " (EMF)"));
            drives.Write('T', wmf ? "P.WMF" : "P.EMF", AsString(wmf ? script.Wmf() : script.Emf()));
            ExportPicture picture;
            picture.LoadFromFile(wmf ? "T:\\P.WMF" : "T:\\P.EMF");
            for (const QSize size : { QSize(120, 120), QSize(53, 53) }) {
                const QImage onWhite = on(picture, size, 0xFFFFFFFFu);
                const QImage expected
                    = MatteOf(onWhite, on(picture, size, 0xFF000000u), onWhite.rect());
                const QImage drawn = RenderTransparent(picture, size);
                EXPECT_EQ(drawn.format(), QImage::Format_ARGB32);
                EXPECT_TRUE(drawn == expected) << size.width();
            }
        }
    }
}
