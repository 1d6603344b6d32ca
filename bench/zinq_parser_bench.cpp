// Cost of loading a wizard page: a 200-element page with style names, bindings and four includes, loaded by
// the markup parser for a host with one resource file, against a bare expat parse (no handlers' work) of the
// same bytes: the page, the included files and the resource file as often as the loads read it. Both are
// timed in the thread's CPU time, alternately within one run; the counter "ratio" is toolkit / expat (target:
// at most 6).

#include "BenchRoot.h"

#include "mac/MainLoop.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/parser/ZinqElementClass.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"
#include "zinq/util/ZinqAssertion.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <climits>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kIncludes = 4;

// The name is a template argument so that one body serves four tags while each instantiation is
// still a distinct type to register. No layout is overridden here, since the benchmark loads the
// tree and counts it but never lays it out.
template <const char* Name> class BenchKind : public ZinqBaseElement {
public:
    std::string elementName() const override { return Name; }
    unsigned maxChildren() const override { return UINT_MAX; }
};
// These are named arrays rather than literals because a string literal cannot be a template
// argument.
constexpr char kVerticalPanel[] = "VerticalPanel";
constexpr char kHorizontalPanel[] = "HorizontalPanel";
constexpr char kButton[] = "Button";
constexpr char kText[] = "Text";

class BenchHost : public ZinqHost {
public:
    // Must be set before a load begins, because both the style path and the include paths are
    // built from it.
    std::string folder;
    std::optional<std::vector<std::string>> resourcesURLs() override {
        return std::vector<std::string>{folder + "/styles.xml"};
    }
    std::optional<std::string> imageByName(const std::string&, bool) override { return std::nullopt; }
    std::optional<std::string> resourceFileWithName(const std::string& name) override { return folder + "/" + name; }
    // Every binding gets the same constant, so the host's own share of the measured time stays
    // small.
    std::optional<std::string> resolveBinding(const std::string&) override { return std::string("1"); }
    void controlHit(const std::shared_ptr<ZinqElement>&) override {}
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>&) override {}
    bool handleKeystroke(const std::string&, const std::shared_ptr<ZinqElement>&) override { return false; }
    bool canElement(const std::shared_ptr<ZinqElement>&, const std::string&) override { return true; }
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>&) override { return true; }
    void scheduleUpdate() override {}
};

std::string styles() {
    std::string text = "<Resources>\n";
    for (const char* id : {"Big", "Small", "Title", "Body", "Link", "Warning"}) {
        // The six styles differ only in their Id. Rows use Big, Title and Body; the other three
        // are parsed without being referred to by the page.
        text += std::string("  <Defaults Id=\"") + id +
                "\" FontSize=\"14\" TextColor=\"#203040\" HorizontalAlignment=\"Center\" Visible=\"true\"/>\n";
    }
    return text + "  <Color Id=\"Brand\" Color=\"#102030\"/>\n</Resources>\n";
}

// `count` elements: rows of a styled button, a text with character data and a bound text.
std::string elements(int count, int& made) {
    std::string text;
    // Rows are added whole, four elements at a time, so the total can pass the limit by up to
    // three: starting from 1 with a limit of 20, five rows end at 21. Button numbers restart at 0
    // in each call, so Ids repeat between the page and its parts.
    for (int i = 0; made < count; ++i) {
        text += "  <HorizontalPanel PaddingBetweenChildren=\"4\" FillHorizontal=\"true\">\n";
        text += "    <Button.Big.Title Id=\"button" + std::to_string(i) +
                "\" Visible=\"~Step == 2\" Disabled=\"~!Ready\" TextColor=\"Brand\" Text=\"Next\"/>\n";
        text +=
            "    <Text.Body FontSize=\"12\">Some words of the page, number " + std::to_string(i) + ".</Text.Body>\n";
        text += "    <Text Text=\"~Concat(Title, ': ', Step)\" Collapsed=\"~Step &gt; 3\"/>\n";
        text += "  </HorizontalPanel>\n";
        made += 4;
    }
    return text;
}

struct Page {
    std::string folder;
    std::vector<std::string> documents; // every document a load reads, as often as it reads it
};

Page writePage(const BenchRoot& root) {
    // This path leaves out the root's own prefix, whereas the files are written beneath
    // root.path().
    Page page{"/private/tmp/bench"};
    std::filesystem::create_directories(root.path() / "private/tmp/bench");
    const auto write = [&](const std::string& name, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before any load can open the file.
        std::ofstream(root.path() / "private/tmp/bench" / name) << text;
    };
    const std::string resources = styles();
    write("styles.xml", resources);
    int made = 0;
    std::string main = "<VerticalPanel Id=\"page\">\n";
    for (int i = 0; i < kIncludes; ++i) {
        main += "  <Include ResourceId=\"part" + std::to_string(i) + ".zinq\"/>\n";
        ++made;
        // Starts at 1 to count the part's enclosing VerticalPanel.
        int partMade = 1;
        const std::string part = "<VerticalPanel>\n" + elements(20, partMade) + "</VerticalPanel>\n";
        made += partMade;
        write("part" + std::to_string(i) + ".zinq", part);
        page.documents.push_back(part);
        // The styles are listed again after each part and once more after the page, so the expat
        // side parses ten documents per iteration: four parts, the page and five copies of the
        // styles.
        page.documents.push_back(resources);
    }
    // Each include has added 22 (itself and 21 in its part), so made is 88 here; 28 more rows of
    // four bring it to exactly 200. The page's own panel is not in that figure.
    main += elements(199, made) + "</VerticalPanel>\n";
    write("page.zinq", main);
    page.documents.push_back(main);
    page.documents.push_back(resources);
    return page;
}

double threadSeconds() {
    timespec now{};
    // Counts only the CPU time of the calling thread, so time spent blocked or preempted does not
    // enter either total.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void XMLCALL noStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL noEnd(void*, const XML_Char*) {}
void XMLCALL noText(void*, const XML_Char*, int) {}

void bareParse(const std::string& document) {
    // The NS variant makes expat resolve namespaces, joining URI and local name with the given
    // separator byte.
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    // Empty handlers are still installed so that expat pays for preparing and making the
    // callbacks.
    XML_SetElementHandler(parser, noStart, noEnd);
    XML_SetCharacterDataHandler(parser, noText);
    XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE);
    XML_ParserFree(parser);
}

int countElements(const ZinqElement::Pointer& element) {
    // The element counts itself, then its descendants recursively; it must not be null, which the
    // caller checks.
    int count = 1;
    for (const auto& child : element->children())
        count += countElements(child);
    return count;
}

void BM_LoadPageAgainstBareExpat(benchmark::State& state) {
    // Declared first so that it is destroyed last, after the host and the page.
    BenchRoot root;
    mac::MainLoop::setMainThread();
    ZinqAssertion::setReporter(
        [](const std::string&, const std::string&, const std::string&, int, const std::string&) {});
    // The constant that names each kind is also its template argument, so the registered name and
    // elementName() cannot drift apart.
    for (const ZinqElementClass& kind :
         {ZinqElementClass::of<BenchKind<kVerticalPanel>>("ZinqVerticalPanel", kVerticalPanel),
          ZinqElementClass::of<BenchKind<kHorizontalPanel>>("ZinqHorizontalPanel", kHorizontalPanel),
          ZinqElementClass::of<BenchKind<kButton>>("ZinqButton", kButton),
          ZinqElementClass::of<BenchKind<kText>>("ZinqText", kText)})
        ZinqElementClasses::defineClass(kind);
    ZinqInitialize();
    const Page page = writePage(root);
    const auto host = std::make_shared<BenchHost>();
    host->folder = page.folder;

    double toolkit = 0;
    double expat = 0;
    int elementCount = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        {
            // The inner scope drops this reference before the clock is read again, so releasing
            // the tree counts as toolkit time, as does the short counting walk.
            const auto tree = ZinqParser::parserWithHost(host)->loadFile(page.folder + "/page.zinq");
            // A failed load shows as 0 in the "elements" counter, a sign that the ratio does not
            // describe a loaded page.
            elementCount = tree ? countElements(tree) : 0;
            benchmark::DoNotOptimize(tree.get());
        }
        toolkit += threadSeconds() - start;
        start = threadSeconds();
        for (const std::string& document : page.documents)
            bareParse(document);
        expat += threadSeconds() - start;
    }
    ZinqTerminate();
    state.counters["elements"] = elementCount;
    // Seconds summed over all iterations become microseconds per iteration.
    state.counters["toolkit_us"] = toolkit / static_cast<double>(state.iterations()) * 1e6;
    state.counters["expat_us"] = expat / static_cast<double>(state.iterations()) * 1e6;
    // Taken from the two totals, so longer iterations weigh more than in a mean of ratios; a zero
    // expat total gives 0 instead of a division by zero.
    state.counters["ratio"] = expat > 0 ? toolkit / expat : 0;
}
BENCHMARK(BM_LoadPageAgainstBareExpat)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
