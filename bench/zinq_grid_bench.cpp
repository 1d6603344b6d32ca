// Cost of a full layout of a 20 x 20 grid panel of coloured blocks against the same 400 blocks in 20
// horizontal panels stacked in a vertical panel (target: the grid within 1.5x), both with their views made.

#include "zinq/elements/ZinqColoredBlock.h"
#include "zinq/elements/ZinqGridPanel.h"
#include "zinq/elements/ZinqStackingPanels.h"

#include "ThreadCpuClock.h"
#include "mac/MainLoop.h"
#include "zinq/properties/ZinqPropertyNames.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kSide = 20;

std::shared_ptr<ZinqBaseElement> block(int i) {
    auto element = std::make_shared<ZinqColoredBlock>();
    // Blocks of a few sizes, so columns and rows differ.
    element->setValueForProperty(std::to_string(20 + i % 7), ZinqPropertyName::MaxWidth);
    element->setValueForProperty(std::to_string(10 + i % 5), ZinqPropertyName::MaxHeight);
    return element;
}

std::shared_ptr<ZinqBaseElement> makeGrid() {
    mac::MainLoop::setMainThread();
    auto grid = std::make_shared<ZinqGridPanel>();
    grid->setValueForProperty(std::to_string(kSide), ZinqPropertyName::Columns);
    grid->setValueForProperty(std::string("2"), ZinqPropertyName::DefaultColumnPaddingRight);
    for (int i = 0; i < kSide * kSide; ++i)
        grid->addChild(block(i));
    grid->updateLayoutAll(); // the first layout makes the views
    return grid;
}

std::shared_ptr<ZinqBaseElement> makePanels() {
    mac::MainLoop::setMainThread();
    auto page = std::make_shared<ZinqVerticalPanel>();
    for (int row = 0; row < kSide; ++row) {
        auto line = std::make_shared<ZinqHorizontalPanel>();
        line->setValueForProperty(std::string("2"), ZinqPropertyName::PaddingBetweenChildren);
        for (int column = 0; column < kSide; ++column)
            line->addChild(block(row * kSide + column));
        page->addChild(line);
    }
    page->updateLayoutAll();
    return page;
}

void BM_GridLayout(benchmark::State& state) {
    const auto grid = makeGrid();
    for (auto _ : state)
        grid->updateLayoutAll();
}
BENCHMARK(BM_GridLayout)->Unit(benchmark::kMicrosecond);

void BM_PanelsLayout(benchmark::State& state) {
    const auto panels = makePanels();
    for (auto _ : state)
        panels->updateLayoutAll();
}
BENCHMARK(BM_PanelsLayout)->Unit(benchmark::kMicrosecond);

// Both layouts alternating in one run, in the thread's CPU time.
void BM_GridVsPanels(benchmark::State& state) {
    const auto grid = makeGrid();
    const auto panels = makePanels();
    ThreadCpuClock::duration gridTime{}, panelsTime{};
    for (auto _ : state) {
        const auto start = ThreadCpuClock::now();
        grid->updateLayoutAll();
        const auto afterGrid = ThreadCpuClock::now();
        panels->updateLayoutAll();
        const auto end = ThreadCpuClock::now();
        gridTime += afterGrid - start;
        panelsTime += end - afterGrid;
    }
    state.counters["grid_vs_panels"] = static_cast<double>(gridTime.count()) / static_cast<double>(panelsTime.count());
}
BENCHMARK(BM_GridVsPanels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
