// Cost of a full layout of an element tree that already has its views (the layout every property change
// schedules), against a plain walk of the same tree reading 12 properties per element (target: within 4x at
// 1000 elements), and its growth from 1000 to 4000 elements (target: within 4.5x, that is linear).

#include "zinq/element/ZinqBaseElement.h"

#include "mac/MainLoop.h"
#include "zinq/properties/ZinqPropertyNames.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <deque>
#include <memory>
#include <string>

namespace {

// Stacks its children from the top, as the vertical panels of a page do.
class StackPanel : public ZinqBaseElement {
public:
    std::string elementName() const override { return "StackPanel"; }
    unsigned maxChildren() const override { return UINT_MAX; }
    void beginUpdatingChildSizesWithMax(mac::Size size) override {
        ZinqBaseElement::beginUpdatingChildSizesWithMax(size);
        wanted_ = {};
    }
    mac::Size subtractChildSizeFromLayoutSize(mac::Size child, mac::Size layout) override {
        wanted_.width = std::max(wanted_.width, child.width);
        wanted_.height += child.height;
        return {layout.width, layout.height - child.height};
    }
    mac::Size desiredContentSizeWithMax(mac::Size) override { return wanted_; }
    void arrangeChildrenInRect(mac::Rect rect) override {
        float top = rect.maxY();
        for (const Pointer& child : children()) {
            const auto element = std::static_pointer_cast<ZinqBaseElement>(child);
            top -= element->elementSize().height;
            placeChildWithFrame(child, alignChildRectInLayoutRect(mac::Rect{{0, top}, element->elementSize()}, rect),
                                true);
        }
    }

private:
    mac::Size wanted_;
};

// A leaf of a fixed size, as a line of text measures.
class Leaf : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Leaf"; }
    mac::Size desiredContentSizeWithMax(mac::Size) override { return {120, 18}; }
};

// `count` elements, eight children to a panel, breadth first; every fourth sets a padding, as markup does.
std::shared_ptr<StackPanel> makeTree(int count) {
    mac::MainLoop::setMainThread();
    auto root = std::make_shared<StackPanel>();
    std::deque<std::shared_ptr<StackPanel>> open{root};
    int made = 1;
    while (made < count) {
        const std::shared_ptr<StackPanel> parent = open.front();
        open.pop_front();
        for (int i = 0; i < 8 && made < count; ++i, ++made) {
            std::shared_ptr<ZinqBaseElement> child;
            if (made * 8 < count) {
                auto panel = std::make_shared<StackPanel>();
                open.push_back(panel);
                child = panel;
            } else {
                child = std::make_shared<Leaf>();
            }
            if (made % 4 == 0)
                child->setValueForProperty(std::string("2"), ZinqPropertyName::PaddingTop);
            parent->addChild(child);
        }
    }
    root->updateLayoutAll(); // the first layout makes the views
    return root;
}

constexpr std::string_view kWalkedProperties[] = {
    ZinqPropertyName::PaddingTop,         ZinqPropertyName::PaddingRight,     ZinqPropertyName::PaddingBottom,
    ZinqPropertyName::PaddingLeft,        ZinqPropertyName::InnerPaddingTop,  ZinqPropertyName::InnerPaddingRight,
    ZinqPropertyName::InnerPaddingBottom, ZinqPropertyName::InnerPaddingLeft, ZinqPropertyName::MinWidth,
    ZinqPropertyName::MinHeight,          ZinqPropertyName::MaxWidth,         ZinqPropertyName::MaxHeight,
};

int walk(const std::shared_ptr<ZinqElement>& element) {
    int sum = 0;
    for (std::string_view name : kWalkedProperties)
        sum += element->intPropertyWithName(name);
    for (const auto& child : element->children())
        sum += walk(child);
    return sum;
}

using Clock = std::chrono::steady_clock;

double nanoseconds(Clock::duration duration) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
}

void BM_SecondLayout(benchmark::State& state) {
    const auto root = makeTree(static_cast<int>(state.range(0)));
    for (auto _ : state)
        root->updateLayoutAll();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SecondLayout)->ArgName("elements")->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_PropertyWalk(benchmark::State& state) {
    const auto root = makeTree(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(root));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PropertyWalk)->ArgName("elements")->Arg(1000)->Unit(benchmark::kMicrosecond);

// The two ratios, each measured alternating in one run: layout against walk at 1000 elements, and layout of
// 4000 against 1000 elements.
void BM_LayoutRatios(benchmark::State& state) {
    const auto small = makeTree(1000);
    const auto large = makeTree(4000);
    Clock::duration layoutTime{}, walkTime{}, largeTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        small->updateLayoutAll();
        const auto afterLayout = Clock::now();
        benchmark::DoNotOptimize(walk(small));
        const auto afterWalk = Clock::now();
        large->updateLayoutAll();
        const auto end = Clock::now();
        layoutTime += afterLayout - start;
        walkTime += afterWalk - afterLayout;
        largeTime += end - afterWalk;
    }
    state.counters["layout_vs_walk"] = nanoseconds(layoutTime) / nanoseconds(walkTime);
    state.counters["4000_vs_1000"] = nanoseconds(largeTime) / nanoseconds(layoutTime);
}
BENCHMARK(BM_LayoutRatios)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
