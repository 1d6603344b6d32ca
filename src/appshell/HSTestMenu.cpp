/*
 * Builds a menu whose items drive a screen-review tool, and keeps the menu's marks in step with
 * that tool's state. makeMenu numbers the review pages and records them in stateMap_; the Navigate
 * items, Back and Forward pass such a number to navigateTo, which loads the page, remembers the
 * number in stateIndex_ and updates the marks. Items reach this object through a weak pointer, so
 * they do nothing once it is gone. makeMenu must run before testForceMainstream or
 * testForceExpert, which use items it creates.
 */
#include "appshell/HSTestMenu.h"

#include "appshell/HSWindowPresenter.h"
#include "mac/appkit/Event.h"
#include "mac/appkit/Window.h"
#include "platform/util/TeskAssertionHandler.h"
#include "wizard/controller/WizardController.h"
#include "wizard/resources/ResourceLoader.h"
#include "wizard/review/ShowAllScreensController.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/inspector/ZinqInspector.h"
#include "zinq/views/ZinqViewHelper.h"

#include <algorithm>

namespace {

struct PseudoItem {
    const char* title;
    const char* key;
    int tag;
};

const PseudoItem kPseudoItems[] = {
    {"None", "1", wizard::kPseudoLocalizeNone}, {"Random", "2", wizard::kPseudoLocalizeRandom},
    {"1.5x", "3", wizard::kPseudoLocalize1_5x}, {"2.0x", "4", wizard::kPseudoLocalize2_0x},
    {"3.0x", "5", wizard::kPseudoLocalize3_0x},
};

// The casts matter because tolower is undefined for negative values, which a plain char can hold
// in non-ASCII names. Names that differ only in ASCII case compare equal, and the stable sort then
// keeps their given order.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

mac::MenuItemState checked(bool on) {
    return on ? mac::MenuItemState::On : mac::MenuItemState::Off;
}

} // namespace

HSTestMenu::HSTestMenu(std::shared_ptr<wizard::ResourceLoader> loader, std::weak_ptr<wizard::WizardController> wizard)
    : wizard_(std::move(wizard)) {
    std::vector<std::string> resources;
    if (const auto list = loader ? loader->urlForResource("VizIduzUvuri", "prc") : std::nullopt)
        resources.push_back(*list);
    const auto reviewFile = loader ? loader->urlForResource("showall", "xml") : std::nullopt;
    review_ =
        wizard::ShowAllScreensController::create(reviewFile.value_or(std::string()), std::move(resources), loader);
}

HSTestMenu::~HSTestMenu() = default;

std::shared_ptr<mac::Menu> HSTestMenu::makeMenu() {
    // Bound only when a shared_ptr owns this object; otherwise the items would do nothing. This
    // object holds the submenus, so a strong capture in their actions would form a cycle and keep
    // both alive.
    std::weak_ptr<HSTestMenu> weak = weak_from_this();
    auto item = [weak](const char* title, void (HSTestMenu::*action)(), const char* key = "") {
        return std::make_shared<mac::MenuItem>(
            title,
            [weak, action](mac::MenuItem&) {
                if (const auto menu = weak.lock())
                    ((*menu).*action)();
            },
            key);
    };
    auto menu = std::make_shared<mac::Menu>("Test");

    // Groups and their pages in the case-insensitive order of the group names; tags count on across groups.
    navigateMenu_ = std::make_shared<mac::Menu>("Navigate");
    auto groups = review_->pagesDictionary();
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return lessIgnoringCase(a.first, b.first); });
    // With groups "beta" {x, y} and "Alpha" {z}, the sort puts "Alpha" first: z gets tag 0, x gets
    // 1 and y gets 2. testBack and testForward rely on the tags being consecutive from 0.
    int tag = 0;
    for (const auto& [group, pages] : groups) {
        auto groupMenu = std::make_shared<mac::Menu>(group);
        for (const std::string& page : pages) {
            auto pageItem = std::make_shared<mac::MenuItem>(page, [weak](mac::MenuItem& sender) {
                if (const auto menu = weak.lock())
                    menu->testNavigateToState(sender.tag());
            });
            pageItem->setTag(tag);
            stateMap_[tag++] = {group, page};
            groupMenu->addItem(pageItem);
        }
        auto groupItem = std::make_shared<mac::MenuItem>(group);
        groupItem->setSubmenu(groupMenu);
        navigateMenu_->addItem(groupItem);
    }
    auto navigate = std::make_shared<mac::MenuItem>("Navigate");
    navigate->setSubmenu(navigateMenu_);
    menu->addItem(navigate);
    menu->addItem(mac::MenuItem::separatorItem());
    menu->addItem(item("Back", &HSTestMenu::testBack, mac::kLeftArrowFunctionKey));
    menu->addItem(item("Forward", &HSTestMenu::testForward, mac::kRightArrowFunctionKey));
    menu->addItem(mac::MenuItem::separatorItem());

    pseudoMenu_ = std::make_shared<mac::Menu>("Pseudo Localize");
    for (const PseudoItem& pseudo : kPseudoItems) {
        auto pseudoItem = std::make_shared<mac::MenuItem>(
            pseudo.title,
            [weak](mac::MenuItem& sender) {
                if (const auto menu = weak.lock())
                    menu->testPseudoLocalization(sender.tag());
            },
            pseudo.key);
        pseudoItem->setTag(pseudo.tag);
        pseudoMenu_->addItem(pseudoItem);
    }
    auto pseudo = std::make_shared<mac::MenuItem>("Pseudo Localize");
    pseudo->setSubmenu(pseudoMenu_);
    menu->addItem(pseudo);
    menu->addItem(mac::MenuItem::separatorItem());

    drawPanelsItem_ = item("Draw Panels", &HSTestMenu::testDrawPanels);
    drawPanelsItem_->setState(checked(ZinqDrawPanels()));
    menu->addItem(drawPanelsItem_);
    menu->addItem(item("Load Theme Controls", &HSTestMenu::testTemplateZinq));
    menu->addItem(item("Inspect", &HSTestMenu::testInspect, "i"));
    menu->addItem(mac::MenuItem::separatorItem());
    mainstreamItem_ = item("Mainstream", &HSTestMenu::testForceMainstream, mac::kUpArrowFunctionKey);
    expertItem_ = item("Expert", &HSTestMenu::testForceExpert, mac::kDownArrowFunctionKey);
    menu->addItem(mainstreamItem_);
    menu->addItem(expertItem_);
    // Must follow the creation of both items, whose states it sets without a null check. It also
    // forces the value in the review tool, so the mark and the tool agree from the start.
    testForceExpert();
    refreshMarks();
    return menu;
}

void HSTestMenu::navigateTo(int tag) {
    const auto found = stateMap_.find(tag);
    if (found == stateMap_.end())
        return;
    review_->loadItem(found->second.first, found->second.second);
    // Set before refreshMarks, which reads it to find the page to tick. An unknown tag has already
    // returned, leaving the index and the loaded screen as they were.
    stateIndex_ = tag;
    refreshMarks();
    if (const auto window = reviewWindow())
        HSPresentWindow(window);
}

void HSTestMenu::refreshMarks() {
    // Before the first screen is shown no screen is marked.
    const auto current = review_->currentItem().empty() ? stateMap_.end() : stateMap_.find(stateIndex_);
    if (navigateMenu_)
        for (const auto& groupItem : navigateMenu_->items()) {
            const bool currentGroup = current != stateMap_.end() && groupItem->title() == current->second.first;
            // With page x of "beta" current, "beta" gets the mixed mark, x gets the tick, and the
            // other groups and pages are Off.
            groupItem->setState(currentGroup ? mac::MenuItemState::Mixed : mac::MenuItemState::Off);
            for (const auto& pageItem : groupItem->submenu()->items())
                pageItem->setState(checked(currentGroup && pageItem->tag() == stateIndex_));
        }
    if (pseudoMenu_)
        for (const auto& pseudoItem : pseudoMenu_->items())
            pseudoItem->setState(checked(pseudoItem->tag() == review_->pseudoLocalized()));
    mac::Application::shared().mainMenuChanged();
}

void HSTestMenu::testNavigateToState(int tag) {
    navigateTo(tag);
}

void HSTestMenu::testBack() {
    if (stateMap_.empty())
        return;
    // With three screens, 0 wraps to 2 and 2 steps to 1. An empty map has to return first, as 0
    // would otherwise become -1.
    navigateTo(stateIndex_ == 0 ? static_cast<int>(stateMap_.size()) - 1 : stateIndex_ - 1);
}

void HSTestMenu::testForward() {
    if (stateMap_.empty())
        return;
    // With three screens, 2 + 1 reaches the size and wraps to 0; a single screen is loaded again.
    navigateTo(stateIndex_ + 1 >= static_cast<int>(stateMap_.size()) ? 0 : stateIndex_ + 1);
}

void HSTestMenu::testPseudoLocalization(int tag) {
    // Has to come before refreshMarks, which ticks the item matching the value read back from the
    // review tool, not the tag passed here.
    review_->setPseudoLocalized(tag);
    refreshMarks();
}

void HSTestMenu::testDrawPanels() {
    setZinqDrawPanels(!ZinqDrawPanels());
    if (drawPanelsItem_)
        drawPanelsItem_->setState(checked(ZinqDrawPanels()));
    // Loads the current screen again under the new flag; with none loaded, only the flag and its
    // mark change. navigateTo is bypassed, so stateIndex_ stays and no window is presented.
    if (!review_->currentItem().empty())
        review_->loadItem(review_->currentItem(), review_->currentState());
    mac::Application::shared().mainMenuChanged();
}

void HSTestMenu::testTemplateZinq() {
    // stateIndex_ is left alone, so Back and Forward continue from the last screen navigated to.
    review_->loadZinq("ThemeControls");
    if (const auto window = reviewWindow())
        HSPresentWindow(window);
}

std::shared_ptr<mac::Window> HSTestMenu::reviewWindow() const {
    return review_->reviewWizard() ? review_->reviewWizard()->window() : nullptr;
}

std::shared_ptr<mac::Window> HSTestMenu::wizardWindow() const {
    const auto wizard = wizard_.lock();
    return wizard ? wizard->window() : nullptr;
}

// Finds the window in front, then its inspector: the one stored for that window, or the one whose
// own window it is, so the command also works from inside an inspector. Only the review and wizard
// windows get a new inspector, presented once when made; later calls just toggle it.
void HSTestMenu::testInspect() {
    // The key window, or the window a key sheet is attached to.
    std::vector<std::shared_ptr<mac::Window>> candidates = {reviewWindow(), wizardWindow()};
    for (const auto& [owner, inspector] : inspectorMap_)
        candidates.push_back(inspector->window());
    std::shared_ptr<mac::Window> window;
    for (const auto& candidate : candidates) {
        const auto sheet = candidate ? candidate->attachedSheet() : nullptr;
        if (candidate && (candidate->isKeyWindow() || (sheet && sheet->isKeyWindow()))) {
            window = candidate;
            break;
        }
    }
    std::shared_ptr<ZinqInspector> inspector;
    if (const auto stored = inspectorMap_.find(window.get()); window && stored != inspectorMap_.end())
        inspector = stored->second;
    for (const auto& [owner, other] : inspectorMap_)
        if (!inspector && window && other->window() == window)
            inspector = other;
    if (!inspector) {
        std::shared_ptr<ZinqElement> root;
        // A non-null match proves that the review wizard, or in the next branch the weakly held
        // controller, exists, so each is used without another check.
        if (window && window == reviewWindow())
            root = review_->reviewWizard()->rootElement();
        else if (window && window == wizardWindow())
            root = wizard_.lock()->Zinq();
        if (!root) {
            TeskAssert(false, "HSAppDelegate", "testInspect:", "Unhandled window for inspector");
            return;
        }
        inspector = ZinqInspector::inspectorWithZinq(root, window);
        inspectorMap_[window.get()] = inspector;
        HSPresentWindow(inspector->window());
    }
    inspector->toggleInspecting();
}

void HSTestMenu::testForceMainstream() {
    // The two items act as a pair with one On at a time; both are null until makeMenu has run.
    // forceValue takes the value first, then the name.
    mainstreamItem_->setState(mac::MenuItemState::On);
    expertItem_->setState(mac::MenuItemState::Off);
    review_->forceValue("true", "IsMainstream");
    mac::Application::shared().mainMenuChanged();
}

void HSTestMenu::testForceExpert() {
    mainstreamItem_->setState(mac::MenuItemState::Off);
    expertItem_->setState(mac::MenuItemState::On);
    review_->forceValue("false", "IsMainstream");
    mac::Application::shared().mainMenuChanged();
}
