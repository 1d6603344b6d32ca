// Parse and evaluation cost of the bindings of a typical wizard page: the page's bound properties are all
// evaluated at every layout pass, and each binding is parsed once when the page is loaded.

#include "zinq/binding/ZinqBinding.h"
#include "zinq/binding/ZinqBindingDelegate.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> &pageAttributes() {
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

class PageValues : public ZinqBindingDelegate {
public:
    std::optional<std::string> resolveBinding(const std::string &name) override {
        const auto found = m_values.find(name);
        if (found == m_values.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, std::string> m_values{
        {"Router", "DSLRouterRJ11"}, {"Busy", "false"}, {"Progress", "42"},   {"Cancelled", "false"},
        {"Title", "Connecting"},     {"Step", "2"},     {"StepCount", "5"},   {"SSID", "Tarvolk-5G-Living-Room"},
        {"Model", "DSL-2890AL"},     {"Total", "120"},  {"WanType", "PPPoE"}, {"UserName", "someone"},
        {"Domain", "isp.example"},   {"Channel", "6"},  {"Visible", "true"},  {"Collapsed", "false"},
    };
};

std::vector<std::unique_ptr<ZinqBinding>> makePage(const std::shared_ptr<ZinqBindingDelegate> &delegate) {
    std::vector<std::unique_ptr<ZinqBinding>> page;
    for (const std::string &attribute : pageAttributes())
        page.push_back(std::make_unique<ZinqBinding>(attribute, delegate));
    return page;
}

void BM_ParsePageBindings(benchmark::State &state) {
    const auto delegate = std::make_shared<PageValues>();
    for (auto _ : state) {
        auto page = makePage(delegate);
        for (const auto &binding : page)
            binding->ensureExpressionParsed();
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pageAttributes().size()));
}
BENCHMARK(BM_ParsePageBindings);

void BM_EvaluatePageBindings(benchmark::State &state) {
    const auto delegate = std::make_shared<PageValues>();
    auto page = makePage(delegate);
    for (const auto &binding : page)
        binding->ensureExpressionParsed();
    for (auto _ : state) {
        for (const auto &binding : page)
            benchmark::DoNotOptimize(binding->evaluate());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_EvaluatePageBindings);

void BM_CheckPageBindingsForChanges(benchmark::State &state) {
    const auto delegate = std::make_shared<PageValues>();
    auto page = makePage(delegate);
    for (const auto &binding : page)
        binding->evaluate();
    for (auto _ : state) {
        for (const auto &binding : page)
            benchmark::DoNotOptimize(binding->evaluationHasChanged());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_CheckPageBindingsForChanges);

void BM_FormatNumberAndDate(benchmark::State &state) {
    const auto delegate = std::make_shared<PageValues>();
    ZinqBinding number("~FormatNumber(1234567, 1031)", delegate);
    ZinqBinding date("~FormatIso8061Date('2012-05-06T10:20:30', 'LongDate', 1033)", delegate);
    for (auto _ : state) {
        benchmark::DoNotOptimize(number.evaluate());
        benchmark::DoNotOptimize(date.evaluate());
    }
}
BENCHMARK(BM_FormatNumberAndDate);

} // namespace

BENCHMARK_MAIN();
