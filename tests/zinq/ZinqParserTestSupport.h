#pragma once
// Element kinds for the parser tests, defined in the class catalogue and registered by a started toolkit for
// one test: panels, a container, a button with class defaults, text, rich text and its ranges, bold, and a
// hyperlink whose Text becomes a Text child. The fixture writes markup into a temporary root and loads it for a
// recording host.

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "support/RecordingZinqHost.h"
#include "support/TempRoot.h"
#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/host/Localizer.h"
#include "zinq/parser/ZinqElementClass.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParserImp.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"

#include <gtest/gtest.h>

namespace parsertest {

template <const char* Name, unsigned Max = UINT_MAX> class Kind : public ZinqBaseElement {
public:
    std::string elementName() const override { return Name; }
    unsigned maxChildren() const override { return Max; }
};

inline constexpr char kVerticalPanel[] = "VerticalPanel";
inline constexpr char kGridPanel[] = "GridPanel";
inline constexpr char kContainer[] = "Container";
inline constexpr char kText[] = "Text";
inline constexpr char kRichTextRange[] = "RichTextRange";
inline constexpr char kBold[] = "Bold";
inline constexpr char kButton[] = "Button";
inline constexpr char kRichText[] = "RichText";
inline constexpr char kHyperLink[] = "HyperLink";

// Buttons are blue unless something says otherwise.
class TestButton : public Kind<kButton> {
public:
    static std::shared_ptr<ZinqDefaults> elementDefaults() {
        return ZinqDefaults::defaultsWithValuesAndKeys({{"blue", ZinqPropertyName::TextColor}});
    }
};

class TestRichText : public Kind<kRichText> {
public:
    std::optional<std::string> embeddedTextEquivalent() const override { return "RichTextRange"; }
};

class TestHyperLink : public Kind<kHyperLink> {
public:
    std::optional<std::string> embeddedTextEquivalent() const override { return "Text"; }
};

// The test kinds in the catalogue and the toolkit started, for the fixture's lifetime.
class ScopedToolkit {
public:
    ScopedToolkit() {
        const ZinqElementClass classes[] = {
            ZinqElementClass::of<Kind<kVerticalPanel>>("ZinqVerticalPanel", kVerticalPanel),
            ZinqElementClass::of<Kind<kGridPanel>>("ZinqGridPanel", kGridPanel),
            ZinqElementClass::of<Kind<kContainer, 1>>("ZinqContainer", kContainer),
            ZinqElementClass::of<Kind<kText, 0>>("ZinqText", kText),
            ZinqElementClass::of<Kind<kRichTextRange, 0>>("ZinqRichTextRange", kRichTextRange),
            ZinqElementClass::of<Kind<kBold>>("ZinqBold", kBold),
            ZinqElementClass::of<TestButton>("ZinqButton", kButton),
            ZinqElementClass::of<TestRichText>("ZinqRichText", kRichText),
            ZinqElementClass::of<TestHyperLink>("ZinqHyperLink", kHyperLink),
        };
        for (const ZinqElementClass& elementClass : classes) {
            // The toolkit's own kind of the same name comes back after the test.
            replaced_.emplace_back(elementClass.className, ZinqElementClasses::defineClass(elementClass));
        }
        ZinqAssertionRecorder quiet; // the kinds no test defines are reported missing
        ZinqInitialize();
    }
    ~ScopedToolkit() {
        ZinqTerminate();
        for (const auto& [className, previous] : replaced_) {
            if (previous)
                ZinqElementClasses::defineClass(*previous);
            else
                ZinqElementClasses::undefineClass(className);
        }
    }
    ScopedToolkit(const ScopedToolkit&) = delete;
    ScopedToolkit& operator=(const ScopedToolkit&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<ZinqElementClass>>> replaced_;
};

class UpperCaseLocalizer : public Localizer {
public:
    std::string localizeString(const std::string& string) override {
        asked.push_back(string);
        std::string upper = string;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return upper;
    }
    std::vector<std::string> asked;
};

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
    }
    void TearDown() override { mac::MainLoop::main().reset(); }

    // Writes a markup or resource file beside the others and answers its Mac path.
    std::string file(const std::string& name, const std::string& contents) {
        const std::string path = "/private/tmp/zinq/" + name;
        root.writeFile(path, contents);
        host->resourceFiles[name] = path;
        return path;
    }
    // A resource file the host names for every new parser.
    void resourceFile(const std::string& name, const std::string& contents) {
        if (!host->resourceLocations)
            host->resourceLocations.emplace();
        host->resourceLocations->push_back(file(name, contents));
    }
    std::shared_ptr<ZinqParser> parser() { return ZinqParser::parserWithHost(host); }
    std::shared_ptr<ZinqBaseElement> load(const std::string& name, const std::string& markup,
                                          const std::shared_ptr<Localizer>& localizer = nullptr) {
        const std::shared_ptr<ZinqParser> markupParser = parser();
        if (localizer)
            markupParser->setLocalizer(localizer);
        return std::dynamic_pointer_cast<ZinqBaseElement>(markupParser->loadFile(file(name, markup)));
    }
    static std::shared_ptr<ZinqBaseElement> child(const ZinqElement::Pointer& element, unsigned index) {
        return std::dynamic_pointer_cast<ZinqBaseElement>(element ? element->childAtIndex(index) : nullptr);
    }
    static std::vector<std::string> kinds(const ZinqElement::Pointer& element) {
        std::vector<std::string> names;
        for (const ZinqElement::Pointer& each : element->children())
            names.push_back(each->elementName());
        return names;
    }

    mac::ScopedClockMode virtualTime{mac::ClockMode::Virtual};
    testsupport::TempRoot root;
    ScopedToolkit toolkit;
    ZinqAssertionRecorder assertions;
    std::shared_ptr<testsupport::RecordingZinqHost> host = std::make_shared<testsupport::RecordingZinqHost>();
};

} // namespace parsertest
