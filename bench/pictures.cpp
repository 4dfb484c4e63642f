// Playing a large metafile and a metafile of texts, and loading a large bitmap.
#include "platform/dos/dos_namespace.h"
#include "platform/graphics/canvas.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/metafile.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of `v`, low byte first, as a metafile stores its words. Negative values
// go through in two's complement: -12 becomes F4 FF.
void Put16(Bytes& b, int v)
{
    b.push_back(std::uint8_t(v & 0xFF));
    b.push_back(std::uint8_t((v >> 8) & 0xFF));
}
void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, int(v & 0xFFFF));
    Put16(b, int(v >> 16));
}
// A record opens with its own length in 16-bit words, which counts the length (two words) and the
// function (one): two parameters make 5.
void Rec(Bytes& b, int function, std::initializer_list<int> words)
{
    Put32(b, std::uint32_t(3 + words.size()));
    Put16(b, function);
    for (int w : words)
        Put16(b, w);
}

// A placeable metafile of 1000 x 1000 units, `inch` of them an inch, around `recs`, with room
// for `objects` objects.
Bytes Placeable(const Bytes& recs, int objects, int inch)
{
    Bytes out;
    Put32(out, 0x9AC6CDD7u);
    Put16(out, 0);
    for (int v : { 0, 0, 1000, 1000, inch })
        Put16(out, v);
    Put32(out, 0);
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    // The length in words without the placeable part: 9 for this header, then the records, then 3
    // for the closing record added below.
    Put32(out, std::uint32_t(9 + recs.size() / 2 + 3));
    Put16(out, objects);
    Put32(out, 16);
    Put16(out, 0);
    out.insert(out.end(), recs.begin(), recs.end());
    Rec(out, 0, {});
    return out;
}

// A placeable metafile of `count` records: pens and brushes changing, rectangles, ellipses,
// lines, polygons and short texts across a 1000 x 1000 box.
Bytes GeneratedMetafile(int count)
{
    Bytes recs;
    Rec(recs, 0x020B, { 0, 0 });
    Rec(recs, 0x020C, { 1000, 1000 });
    Rec(recs, 0x02FA, { 0, 1, 0, 0, 0 });
    Rec(recs, 0x02FC, { 0, 0x00FF, 0, 0 });
    // Objects are selected by slot, and slots fill in order of creation: the pen is 0 and the
    // brush 1, hence the 2 objects given to Placeable.
    Rec(recs, 0x012D, { 0 });
    Rec(recs, 0x012D, { 1 });
    // Starts at 6 because six records are already written, so `count` includes them; the closing
    // record comes on top.
    for (int i = 6; i < count; ++i) {
        // Corners stay within 0 to 899 and the shapes add at most 90, so nothing leaves the
        // 1000-unit box. At i = 6 the corner is x = 222, y = 318.
        const int x = (i * 37) % 900, y = (i * 53) % 900;
        switch (i % 6) {
        case 0:
            Rec(recs, 0x041B, { y + 80, x + 80, y, x });
            break;
        case 1:
            Rec(recs, 0x0418, { y + 60, x + 90, y, x });
            break;
        case 2:
            // Only sets the starting point; the next record, case 3, draws from it. i = 8 puts it
            // at (296, 424) and i = 9 draws to (403, 527).
            Rec(recs, 0x0214, { y, x });
            break;
        case 3:
            Rec(recs, 0x0213, { y + 50, x + 70 });
            break;
        case 4:
            Rec(recs, 0x0324, { 3, x, y, x + 40, y, x + 20, y + 40 });
            break;
        default:
            Rec(recs, 0x0209, { (i * 97) & 0xFFFF, 0 });
            break;
        }
    }
    return Placeable(recs, 2, 1000);
}

// A short text in each of eight faces (installed, missing Windows faces, Symbol) at four
// heights, cell and character, each font made, selected and deleted around its text, as
// programs write them.
Bytes GeneratedTextMetafile(int count)
{
    static const char* const kFaces[] = { "Arial", "Times New Roman", "Courier New", "Garamond",
        "MS Sans Serif", "Liberation Sans", "Symbol", "Tahoma" };
    static const int kHeights[] = { -12, 16, -24, 40 };
    Bytes recs;
    Rec(recs, 0x020B, { 0, 0 });
    Rec(recs, 0x020C, { 1000, 1000 });
    Rec(recs, 0x0102, { 1 }); // transparent background
    const std::string text = "Quarterly figures 1997";
    for (int i = 0; i < count; ++i) {
        // The face changes with each text and the height after every eight, so 32 texts cover all
        // pairs. i = 9 gives Times New Roman at 16, bold and upright.
        const std::string face = kFaces[i % 8];
        Bytes font;
        for (int v : { kHeights[(i / 8) % 4], 0, 0, 0, (i % 3) ? 400 : 700 })
            Put16(font, v);
        Put16(font, i % 5 == 0 ? 1 : 0); // italic, not underlined
        Put16(font, face == "Symbol" ? 0x0200 : 0); // character set
        Put16(font, 0);
        Put16(font, 0x2200); // Swiss, variable pitch
        Bytes name(face.begin(), face.end());
        // Adds one zero byte to an odd length and two to an even one, so the name is terminated
        // and the record stays in whole words: "Arial" takes 6 bytes, "Garamond" 10.
        name.resize(name.size() + 2 - name.size() % 2, 0);
        font.insert(font.end(), name.begin(), name.end());
        Put32(recs, std::uint32_t(3 + font.size() / 2));
        Put16(recs, 0x02FB);
        recs.insert(recs.end(), font.begin(), font.end());
        Rec(recs, 0x012D, { 0 });
        Bytes out;
        Put16(out, int(text.size()));
        // The text has 22 characters and so fills whole words; one of odd length would need a
        // padding byte here to keep the record size right.
        out.insert(out.end(), text.begin(), text.end());
        Put16(out, (i * 53) % 950);
        Put16(out, (i * 37) % 700);
        Put32(recs, std::uint32_t(3 + out.size() / 2));
        Put16(recs, 0x0521);
        recs.insert(recs.end(), out.begin(), out.end());
        // Frees slot 0 for the next font, so a table of one object is enough and each select can
        // name 0.
        Rec(recs, 0x01F0, { 0 });
    }
    return Placeable(recs, 1, 96); // a pixel a unit
}

// Plays the metafile once each iteration; returns the last picture drawn.
QImage PlayEach(benchmark::State& state, const Bytes& data)
{
    TMetafile mf;
    mf.LoadFromData(data, "BENCH.WMF");
    QImage image(mf.Width(), mf.Height(), QImage::Format_RGB32);
    for (auto _ : state) {
        // Each pass starts from white, so the returned picture holds one playing only; the fill is
        // part of the measured time.
        image.fill(Qt::white);
        TCanvas canvas(&image);
        mf.Draw(canvas, Rect(0, 0, image.width(), image.height()));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(mf.Records().size()));
    return image;
}

void BM_PlayMetafile100k(benchmark::State& state)
{
    PlayEach(state, GeneratedMetafile(100000));
}
BENCHMARK(BM_PlayMetafile100k)->Unit(benchmark::kMillisecond);

void BM_PlayTextMetafile2k(benchmark::State& state)
{
    const QImage image = PlayEach(state, GeneratedTextMetafile(2000));
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != qRgb(255, 255, 255);
    // Without this check a run that draws no text would pass as a very fast one. The limit comes
    // to five pixels for each of the 2000 texts.
    if (ink < 10000)
        state.SkipWithError("the texts drew nothing");
}
BENCHMARK(BM_PlayTextMetafile2k)->Unit(benchmark::kMillisecond);

void BM_ParseMetafile100k(benchmark::State& state)
{
    const Bytes data = GeneratedMetafile(100000);
    for (auto _ : state) {
        TMetafile mf;
        mf.LoadFromData(data, "BENCH.WMF");
        benchmark::DoNotOptimize(mf.Records().data());
    }
}
BENCHMARK(BM_ParseMetafile100k)->Unit(benchmark::kMillisecond);

Bytes LargeBmp()
{
    QImage image(4096, 4096, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The pattern repeats every 256 pixels both ways; pixel (300, 5) gets red 44, green 5 and
        // blue 41.
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    }
    return EncodeBmp24(image);
}

void BM_DecodeBmp4096(benchmark::State& state)
{
    const Bytes data = LargeBmp();
    for (auto _ : state) {
        QImage image = DecodeBmp(data, "BIG.BMP");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(data.size()));
}
BENCHMARK(BM_DecodeBmp4096)->Unit(benchmark::kMillisecond);

void BM_LoadBitmapFile4096(benchmark::State& state)
{
    const auto dir = std::filesystem::temp_directory_path() / "velmora-bench-pictures";
    std::filesystem::create_directories(dir);
    {
        // The inner block frees the encoded copy before the timed loop, and the temporary stream
        // closes the file at the end of its statement.
        const Bytes data = LargeBmp();
        std::ofstream(dir / "BIG.BMP", std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    DosNamespace::Instance().MapDrive('Q', dir, DRIVE_FIXED);
    for (auto _ : state) {
        TBitmap bitmap;
        bitmap.LoadFromFile("Q:\\BIG.BMP");
        benchmark::DoNotOptimize(bitmap.Image().constBits());
    }
    DosNamespace::Instance().UnmapDrive('Q');
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadBitmapFile4096)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin as it is
    // constructed. The final 0 keeps a value the caller has set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
