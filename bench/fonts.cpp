// The Fonts page on a large collection: "Display fonts" to the first drawn screen of the
// list, each row's height from its own face. Run on a folder of real fonts made by
// make_fonts.py, through a fontconfig configuration that holds only them:
//
//   /usr/bin/python3 bench/make_fonts.py /tmp/fonts10k 10000
//   VELMORA_FONT_SET=/tmp/fonts10k bench_fonts
//
// Without VELMORA_FONT_SET it runs on the desktop's own fonts. The first fill is the one a
// person waits for (nothing measured yet, no face opened): it runs once, in a fresh process.
// Later fills at one size are what the cache leaves.

#include "controls/rotary_knob.h"
#include "platform/widgets/panel.h"
#include "viewer/fonts_page.h"
#include "viewer/help_windows.h"
#include "viewer/owner_draw_list_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct bench_Page {
    QWidget host;
    THelpWindows help { &host };
    FontsPage* page = nullptr;
    TOwnerDrawListBox* list = nullptr;
    TRotaryKnob* knob = nullptr;
    bench_Page()
    {
        host.resize(643, 420);
        page = new FontsPage(&host, &host, help);
        list = page->Control<TOwnerDrawListBox>("fontlist");
        knob = page->Control<TRotaryKnob>("rotary1");
        host.show();
        QApplication::processEvents();
    }
    // "Display fonts" and the list drawn once on the screen.
    void Display()
    {
        page->fontredrawClick();
        list->repaint();
    }
};

// One page for the whole run, gone before the application object.
std::unique_ptr<bench_Page> bench_page;

bench_Page& bench_ThePage()
{
    if (!bench_page)
        bench_page = std::make_unique<bench_Page>();
    return *bench_page;
}

void bench_PerFont(benchmark::State& state, std::size_t fonts)
{
    state.counters["fonts"] = double(fonts);
    state.counters["per_font"] = benchmark::Counter(
        double(fonts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The names as the program takes them at start: the font database read through fontconfig.
void BM_ReadFontNames(benchmark::State& state)
{
    std::size_t count = 0;
    for (auto _ : state)
        count = ScreenFonts().size();
    bench_PerFont(state, count);
}
BENCHMARK(BM_ReadFontNames)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FirstDisplay(benchmark::State& state)
{
    bench_Page& p = bench_ThePage();
    for (auto _ : state)
        p.Display();
    state.counters["measured"] = p.list->MeasuredCount();
    bench_PerFont(state, p.page->Fonts.size());
}
BENCHMARK(BM_FirstDisplay)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DisplayAgain(benchmark::State& state)
{
    bench_Page& p = bench_ThePage();
    for (auto _ : state)
        p.Display();
    bench_PerFont(state, p.page->Fonts.size());
}
BENCHMARK(BM_DisplayAgain)->Unit(benchmark::kMillisecond);

// Paging to the end and drawing each screen, which measures and opens the faces shown.
void BM_PageThroughFirstThousand(benchmark::State& state)
{
    bench_Page& p = bench_ThePage();
    p.knob->SetPosition(p.knob->GetPosition() == 14 ? 15 : 14);
    p.Display();
    const int last = std::min(999, p.list->Count() - 1);
    for (auto _ : state) {
        for (int i = 0; i <= last; i += 10) {
            p.list->SetItemIndex(i);
            p.list->repaint();
        }
    }
    bench_PerFont(state, std::size_t(last + 1));
}
BENCHMARK(BM_PageThroughFirstThousand)->Iterations(1)->Unit(benchmark::kMillisecond);

// What measuring every item when it is added would cost: each face opened once.
void BM_MeasureEveryFace(benchmark::State& state)
{
    const std::vector<std::string>& names = ScreenFonts();
    long long sum = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            TFont font;
            font.Name = name;
            font.SetSize(17);
            sum += QFontMetrics(font.ToQFont()).height();
        }
    }
    benchmark::DoNotOptimize(sum);
    bench_PerFont(state, names.size());
}
BENCHMARK(BM_MeasureEveryFace)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (const char* set = std::getenv("VELMORA_FONT_SET"))
        setenv("FONTCONFIG_FILE", (std::string(set) + "/fonts.conf").c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench_page.reset();
    benchmark::Shutdown();
    return 0;
}
