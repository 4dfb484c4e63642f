// PNG output at zlib levels 1 to 9 and through Qt's writer: the example clipart drawn at 1024
// pixels on its longer side (as `--convert --to png --size` and large thumbnails draw it).
// The "bytes" counter is the size of all the files together, so the table shows what a faster
// level costs in size beside what it saves in time.

#include "platform/dos/dos_namespace.h"
#include "platform/pictures/png_format.h"
#include "viewer/picture_export.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<QImage>& Pictures()
{
    static const std::vector<QImage> images = [] {
        std::vector<QImage> out;
        for (const auto& entry : fs::directory_iterator(VELMORA_EXAMPLES "/clipart")) {
            if (entry.path().extension() != ".wmf")
                continue;
            ExportPicture picture;
            picture.LoadFromFile(DosNamespace::Instance().ToDos(fs::absolute(entry.path())));
            const QSize natural = picture.NaturalSize();
            const QSize size = natural.scaled(1024, 1024, Qt::KeepAspectRatio);
            out.push_back(RenderTransparent(picture, size));
        }
        if (out.empty())
            std::abort();
        return out;
    }();
    return images;
}

void BM_EncodePng(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const QImage& image : Pictures())
            bytes += EncodePng(image, int(state.range(0))).size();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["files"] = double(Pictures().size());
}
BENCHMARK(BM_EncodePng)->Arg(1)->Arg(4)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// Qt's own writer (libpng at its default level, every filter tried on every row).
void BM_EncodePngQt(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const QImage& image : Pictures()) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            if (!QImageWriter(&buffer, "PNG").write(image))
                std::abort();
            bytes += std::size_t(buffer.size());
        }
    }
    state.counters["bytes"] = double(bytes);
    state.counters["files"] = double(Pictures().size());
}
BENCHMARK(BM_EncodePngQt)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // No drive map: Z: is the host root. The default C: goes into a throw-away folder.
    const fs::path scratch = fs::temp_directory_path() / "velmora-bench-png";
    setenv("VELMORA_DRIVE_MAP", (scratch / "none.ini").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}
