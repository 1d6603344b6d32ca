// Parse and evaluation cost of the bindings of a typical wizard page: the page's bound properties are all
// evaluated at every layout pass, and each binding is parsed once when the page is loaded. In a page the
// names resolve up the element tree (EvaluatePageBindingsInElements, by depth); FormattedVersusPlain sets a
// formatting binding beside a plain one of the same shape and reports the ratio (target: within 3 for a
// number).

#include "zinq/binding/ZinqBinding.h"
#include "zinq/binding/ZinqBindingDelegate.h"
#include "zinq/element/ZinqBaseElement.h"

#include "mac/MainLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& pageAttributes() {
    static const std::vector<std::string> attributes = {
        "~Router == 'DSLRouterRJ11'",
        "~Router != 'DSLRouterRJ11' and Router != 'DSLRouterRJ45'",
        "~IsDefined(ErrorText) and GetLength(ErrorText) > 0",
        "~Busy ? 'false' : 'true'",
        "~!Busy and (Progress >= 100 or Cancelled)",
        "~Concat(Title, ': ', Step, ' / ', StepCount)",
        "~Step < StepCount ? 'Next' : 'Finish'",
        "~FormatStringWithEllipsis(SSID, 24)",
        "~Contains(Model, 'RJ11') or BeginsWith(Model, 'DSL')",
        "~Max(0, Progress - 5) * 100 / Max(1, Total)",
        "~WanType == 'PPPoE' ? Concat(UserName, '@', Domain) : ''",
        "~ToNumber(Channel) > 11 ? 'Channel ' + Channel : Concat('Channel ', Channel)",
        "~IsDefined(GuestSSID) ? GuestSSID : Concat(SSID, '-guest')",
        "~Step == 1",
        "~Step == 2",
        "~Step == 3",
        "~Collapsed or !Visible",
        "~EndsWith(Domain, '.local')",
        "~Min(Progress, 100)",
        "~'Setup'",
    };
    return attributes;
}

const std::map<std::string, std::string>& pageValues() {
    static const std::map<std::string, std::string> values{
        {"Router", "DSLRouterRJ11"}, {"Busy", "false"}, {"Progress", "42"},   {"Cancelled", "false"},
        {"Title", "Connecting"},     {"Step", "2"},     {"StepCount", "5"},   {"SSID", "Tarvolk-5G-Living-Room"},
        {"Model", "DSL-2890AL"},     {"Total", "120"},  {"WanType", "PPPoE"}, {"UserName", "someone"},
        {"Domain", "isp.example"},   {"Channel", "6"},  {"Visible", "true"},  {"Collapsed", "false"},
    };
    return values;
}

class PageValues : public ZinqBindingDelegate {
public:
    std::optional<std::string> resolveBinding(const std::string& name) override {
        const auto found = values_.find(name);
        if (found == values_.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, std::string> values_ = pageValues();
};

std::vector<std::unique_ptr<ZinqBinding>> makePage(const std::shared_ptr<ZinqBindingDelegate>& delegate) {
    std::vector<std::unique_ptr<ZinqBinding>> page;
    for (const std::string& attribute : pageAttributes())
        page.push_back(std::make_unique<ZinqBinding>(attribute, delegate));
    return page;
}

void BM_ParsePageBindings(benchmark::State& state) {
    const auto delegate = std::make_shared<PageValues>();
    for (auto _ : state) {
        auto page = makePage(delegate);
        for (const auto& binding : page)
            binding->ensureExpressionParsed();
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pageAttributes().size()));
}
BENCHMARK(BM_ParsePageBindings);

// Every binding of the page evaluated once per iteration, as a layout pass does.
void evaluatePage(benchmark::State& state, const std::shared_ptr<ZinqBindingDelegate>& delegate) {
    auto page = makePage(delegate);
    for (const auto& binding : page)
        binding->ensureExpressionParsed();
    for (auto _ : state) {
        for (const auto& binding : page)
            benchmark::DoNotOptimize(binding->evaluate());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

void BM_EvaluatePageBindings(benchmark::State& state) {
    evaluatePage(state, std::make_shared<PageValues>());
}
BENCHMARK(BM_EvaluatePageBindings);

void BM_CheckPageBindingsForChanges(benchmark::State& state) {
    const auto delegate = std::make_shared<PageValues>();
    auto page = makePage(delegate);
    for (const auto& binding : page)
        binding->evaluate();
    for (auto _ : state) {
        for (const auto& binding : page)
            benchmark::DoNotOptimize(binding->evaluationHasChanged());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_CheckPageBindingsForChanges);

class BenchPanel : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Panel"; }
    unsigned maxChildren() const override { return UINT_MAX; }
};

// A chain of panels `depth` deep: the page's values live on the top one, as a page's values live on its
// root, and the bindings belong to the bottom one.
std::vector<std::shared_ptr<BenchPanel>> makeChain(int depth) {
    mac::MainLoop::setMainThread();
    std::vector<std::shared_ptr<BenchPanel>> chain;
    for (int level = 0; level < depth; ++level) {
        chain.push_back(std::make_shared<BenchPanel>());
        if (level > 0)
            chain[static_cast<std::size_t>(level - 1)]->addChild(chain.back());
    }
    for (const auto& [name, value] : pageValues())
        chain.front()->setValueForBinding(value, name);
    return chain;
}

void BM_EvaluatePageBindingsInElements(benchmark::State& state) {
    const auto chain = makeChain(static_cast<int>(state.range(0)));
    evaluatePage(state, chain.back());
}
BENCHMARK(BM_EvaluatePageBindingsInElements)->ArgName("depth")->Arg(1)->Arg(4)->Arg(8);

void BM_FormatNumberAndDate(benchmark::State& state) {
    const auto delegate = std::make_shared<PageValues>();
    ZinqBinding number("~FormatNumber(1234567, 1031)", delegate);
    ZinqBinding date("~FormatIso8061Date('2012-05-06T10:20:30', 'LongDate', 1033)", delegate);
    for (auto _ : state) {
        benchmark::DoNotOptimize(number.evaluate());
        benchmark::DoNotOptimize(date.evaluate());
    }
}
BENCHMARK(BM_FormatNumberAndDate);

// A formatting binding against a plain one of the same shape (a function of a bound name and a literal),
// both resolved through a page four elements deep, alternating in one run.
void BM_FormattedVersusPlain(benchmark::State& state) {
    const char* formatted[] = {"~FormatNumber(Total, 1031)", "~FormatIso8061Date(Stamp, 'LongDate', 1033)"};
    const char* plain[] = {"~Max(Total, 1031)", "~Concat(Stamp, 'LongDate', 1033)"};
    const auto chain = makeChain(4);
    chain.front()->setValueForBinding(std::string("2012-05-06T10:20:30"), "Stamp");
    const std::size_t kind = static_cast<std::size_t>(state.range(0));
    state.SetLabel(kind == 0 ? "number" : "date");
    ZinqBinding slow(formatted[kind], chain.back());
    ZinqBinding fast(plain[kind], chain.back());
    using Clock = std::chrono::steady_clock;
    Clock::duration slowTime{};
    Clock::duration fastTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(slow.evaluate());
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(fast.evaluate());
        const auto end = Clock::now();
        slowTime += middle - start;
        fastTime += end - middle;
    }
    const double slowNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(slowTime).count());
    const double fastNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(fastTime).count());
    const double runs = static_cast<double>(state.iterations());
    state.counters["formatted_ns"] = slowNs / runs;
    state.counters["plain_ns"] = fastNs / runs;
    state.counters["ratio"] = fastNs > 0 ? slowNs / fastNs : 0;
}
BENCHMARK(BM_FormattedVersusPlain)->ArgName("kind")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
