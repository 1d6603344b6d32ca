#pragma once
// The screen-review tool: shows any screen of the wizard without running it. A review file lists items (content
// markup files) and their states (which pane to show, which sub-items or sheet to add, which properties and
// binding values to set); the tool loads an item in a state into its own wizard window and can show every text
// pseudo-localized (words lengthened with "#") to test layouts for longer languages.
//
// Names from the menu or the command line go into the file's XPath lookups only when they hold no "'" (a name
// with one is refused with an Error line). An item, state or sub-item the lookups find missing or more than once
// is an assertion failure (NSXMLElement_Extension::nodeForXPath) for the thread's assertion handler, which the
// application and the review program install; the first match is used. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/XmlDocument.h"
#include "zinq/host/Localizer.h"
#include "zinq/host/ZinqHost.h"

class ZinqParser;

namespace wizard {

class ResourceLoader;
class TeskSheet;
class TeskWizard;

// Pseudo-localization modes, as the Test menu's tags.
enum PseudoLocalizationMode : int {
    kPseudoLocalizeNone = 0,
    kPseudoLocalizeRandom = 1,
    kPseudoLocalize1_5x = 3,
    kPseudoLocalize2_0x = 4,
    kPseudoLocalize3_0x = 5,
};

// The text cut to, or padded with "#" to, its length times factor (truncated, at least 1).
std::string stringFromStringWithSizeTimes(const std::string& text, double factor);
// Every run of letters and digits lengthened by the mode's factor, other runs copied; a text that does not
// start with a letter or digit (an empty one too) gets one "#" in front. Mode 0 and unknown modes change
// nothing (an unknown mode is reported as an assertion). randomFactor gives mode 1 its factor per character.
std::string pseudoLocalizeString(const std::string& text, int mode, const std::function<int()>& randomFactor = {});

class ShowAllScreensController : public ZinqHost,
                                 public Localizer,
                                 public std::enable_shared_from_this<ShowAllScreensController> {
public:
    static std::shared_ptr<ShowAllScreensController> create(const std::string& reviewFileLocation,
                                                            std::vector<std::string> resourceArray,
                                                            std::shared_ptr<ResourceLoader> loader);
    ~ShowAllScreensController() override;

    // Item names in document order, each with its state names.
    const std::vector<std::pair<std::string, std::vector<std::string>>>& pagesDictionary() const { return pages_; }
    // False (nothing changes) for a name with "'".
    bool loadItem(const std::string& item, const std::string& state);
    void setPseudoLocalized(int mode);
    int pseudoLocalized() const { return pseudoLocalized_; }
    void forceValue(const std::string& value, const std::string& binding);
    void loadZinq(const std::string& fileName);
    const std::string& currentItem() const { return currentItem_; }
    const std::string& currentState() const { return currentState_; }
    const std::optional<std::string>& currentPage() const { return currentPage_; }
    const std::shared_ptr<TeskWizard>& reviewWizard() const { return wizard_; }
    const std::shared_ptr<TeskSheet>& cachedSheet() const { return cachedSheet_; }
    // The extra window of loadZinq, while it lives.
    const std::shared_ptr<TeskWizard>& zinqWizard() const { return zinqWizard_; }
    const std::map<std::string, std::string>& stringTable() const { return stringTable_; }

    // Localizer.
    std::string localizeString(const std::string& text) override;

    // ZinqHost.
    std::optional<std::vector<std::string>> resourcesURLs() override { return resourceArray_; }
    std::optional<std::string> imageByName(const std::string& imageId, bool isFile) override;
    std::optional<std::string> resourceFileWithName(const std::string& name) override;
    // The layout direction, so markup read before it hangs under the window's root reads the same direction.
    std::optional<std::string> resolveBinding(const std::string& name) override;
    void controlHit(const std::shared_ptr<ZinqElement>& element) override;
    void controlDoubleClicked(const std::shared_ptr<ZinqElement>&) override {}
    bool handleKeystroke(const std::string&, const std::shared_ptr<ZinqElement>&) override { return false; }
    bool canElement(const std::shared_ptr<ZinqElement>&, const std::string&) override { return true; }
    bool windowElementShouldClose(const std::shared_ptr<ZinqElement>& element) override;
    void scheduleUpdate() override {}

private:
    void buildIndex();
    void buildStringTable();
    std::vector<std::shared_ptr<mac::XmlNode>> select(const std::string& xpath,
                                                      const std::shared_ptr<mac::XmlNode>& context = nullptr) const;
    void addSubItems(const std::shared_ptr<mac::XmlNode>& stateNode, std::shared_ptr<ZinqElement> parent,
                     std::shared_ptr<ZinqElement> disable, const std::shared_ptr<ZinqParser>& parser);
    void applySettings(const std::shared_ptr<mac::XmlNode>& node, const std::shared_ptr<ZinqElement>& element);
    void applyStateSettings(const std::shared_ptr<mac::XmlNode>& stateNode);
    void resetRoot(const std::shared_ptr<ZinqElement>& root);
    void applyForcedBindings(const std::shared_ptr<ZinqElement>& root);
    void releaseCachedSheet();
    std::string layoutDirection() const;

    std::shared_ptr<TeskWizard> wizard_;
    std::shared_ptr<TeskWizard> zinqWizard_;
    std::optional<mac::XmlDocument> showAllXml_;
    std::vector<std::pair<std::string, std::vector<std::string>>> pages_;
    std::map<std::string, std::string> stringTable_;
    std::shared_ptr<ResourceLoader> resourceLoader_;
    int pseudoLocalized_ = kPseudoLocalizeNone;
    std::vector<std::string> resourceArray_;
    std::shared_ptr<TeskSheet> cachedSheet_;
    std::string currentItem_;
    std::string currentState_;
    std::optional<std::string> currentPage_;
    std::map<std::string, std::string> forcedBindings_;
};

} // namespace wizard
