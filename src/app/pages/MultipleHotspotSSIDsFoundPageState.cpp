/*
 * Fills a list with the network records the worker stored and answers the worker with the SSID of
 * the row the user picks. Each row carries its whole record, so the full name is still at hand
 * although the title shows only its end. Hits on the list and on Next both go through
 * selectedNetwork, which decides whether there is anything to answer with. A flag shared by the
 * whole process holds back the building of the list on the first initialization.
 */
#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "platform/log/TeskLog.h"
#include "services/AlertPanels.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "text/Utf8.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"

#include <atomic>

namespace {

constexpr const char* kHotspotList = "AvailableHotspots";

// Belongs to the process, not to one page object: a second page of this class does not get a first
// pass of its own.
std::atomic<bool> gHotspotListConfigured{false};

} // namespace

void MultipleHotspotSSIDsFoundPageState::resetFirstInitializeForTesting() {
    gHotspotListConfigured = false;
}

// Counts characters of the wide string, not UTF-8 bytes, so a multi-byte letter is not cut in
// half. "HomeNet-4821" has 12 characters: shown is 5, the cut starts at 7, and "-4821" follows the
// circles. For "abc" shown is 3 and the cut starts at 0.
std::string MultipleHotspotSSIDsFoundPageState::rowTitleForSSID(const std::string& ssid) {
    bool ok = true;
    const std::wstring wide = text::utf8ToWide(ssid, &ok);
    std::string title;
    for (int i = 0; i < 7; ++i)
        title += "\u25CF";
    // A name that fails to convert cannot be cut by characters, so it follows the circles whole.
    if (!ok)
        return title + ssid;
    const std::size_t shown = std::min(wide.size(), kShownSSIDCharacters);
    return title + text::wideToUtf8(std::wstring_view(wide).substr(wide.size() - shown));
}

void MultipleHotspotSSIDsFoundPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void MultipleHotspotSSIDsFoundPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setBindingsWithDictionary({{"BackNextButtonsVisible", BindingSwitch(true)},
                               {"BackButtonEnabled", BindingSwitch(!setuppages::routerAlreadySetUp())},
                               {"NextButtonEnabled", BindingSwitch(true)}});
    // exchange returns the old value: the first call gets false and leaves here with only the
    // bindings set, later calls get true and build the list. The list pointer is not set on that
    // first pass either, so run then has nothing to focus.
    if (!gHotspotListConfigured.exchange(true))
        return;

    auto list = findStateElementWithId(kHotspotList);
    m_hotspotListBox = list;
    if (!list)
        return;
    // The list is built anew on each later call; without this the old rows would stay and the
    // networks would appear twice.
    list->removeAllChildren();
    mac::Value networks;
    if (auto worker = runningWorker()) {
        const std::any stored = worker->threadObjectForKey(WorkerKey::kMultipleHotspotNetworks);
        // The pointer form of any_cast gives null instead of throwing, so an absent value or one
        // of another type leaves networks without records and the list empty.
        if (const auto* value = std::any_cast<mac::Value>(&stored))
            networks = *value;
    }
    TeskLog(kTeskLogInfo, "%@* SSIDs found\n%@", std::string("Zorva"), networks);
    auto parser = zinqParser();
    const bool rightToLeft = resourceLoader() && LocaleIsRightToLeft(resourceLoader()->locale());
    if (parser && networks.isArray()) {
        const auto records = networks.arrayValue();
        // Goes from the last record to the first, so the last one becomes row 0, the row selected
        // below.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            auto row = parser->createElement("Text");
            if (!row)
                continue;
            row->setProperty(rowTitleForSSID((*it)["SSID"].asString()), "Text");
            row->setProperty(std::string("14"), "FontSize");
            // The row owns its own copy of the record, as the local array ends with this method.
            // selectedNetwork casts it back without a check, so it must stay a mac::Value.
            row->setStoredObject(std::make_shared<mac::Value>(*it));
            if (rightToLeft) {
                // A network name reads left to right even in a right-to-left language.
                row->setProperty(std::string("LeftToRight"), "LayoutDirection");
                row->setProperty(std::string("Right"), "HorizontalAlignment");
            }
            list->addChild(row);
        }
    }
    // Set once the rows are in place. With no rows, index 0 is out of range for selectedNetwork,
    // and the next call closes Next.
    list->setProperty(std::string("0"), "SelectedIndex");
    updateNextForSelection();
}

void MultipleHotspotSSIDsFoundPageState::run() {
    SetupWizardState::run();
    if (auto list = m_hotspotListBox.lock())
        list->setFocus();
}

std::shared_ptr<const mac::Value> MultipleHotspotSSIDsFoundPageState::selectedNetwork() {
    auto list = m_hotspotListBox.lock();
    if (!list)
        return nullptr;
    const int index = list->intValueForProperty("SelectedIndex");
    // Catches both a negative index and index 0 of an empty list, before the cast to unsigned.
    if (index < 0 || index >= list->childCount())
        return nullptr;
    auto row = list->childAtIndex(static_cast<unsigned>(index));
    return row ? std::static_pointer_cast<const mac::Value>(row->storedObject()) : nullptr;
}

void MultipleHotspotSSIDsFoundPageState::updateNextForSelection() {
    // A cleared selection (Ctrl-click on the selected row) names no network to hand on.
    setValueForBinding(BindingSwitch(selectedNetwork() != nullptr), "NextButtonEnabled");
    scheduleUpdate();
}

bool MultipleHotspotSSIDsFoundPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    if (element && element->elementId() == kHotspotList) {
        updateNextForSelection();
        return true;
    }
    if (knownButtonOf(element) == "Next") {
        if (auto worker = runningWorker()) {
            auto network = selectedNetwork();
            // The selection is read again at the hit; if there is none, Next closes and the worker
            // goes on waiting.
            if (!network) {
                updateNextForSelection();
                return true;
            }
            // The page shows itself busy and closes Next before the worker gets its answer, so the
            // button does not offer a second answer to the same question.
            setGlobalBinding(BindingSwitch(true), "Working");
            setValueForBinding(BindingSwitch(false), "NextButtonEnabled");
            setuppages::answerWorker(*worker, kHSCMultipleHotspotSSIDsFound,
                                     {{WorkerKey::kOriginalSSID, (*network)["SSID"].asString()}});
            scheduleUpdate();
            return true;
        }
    }
    return SetupWizardState::handleControlHit(element);
}

bool MultipleHotspotSSIDsFoundPageState::handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) {
    if (element && element->elementId() == kHotspotList) {
        // Leaves the work to the default button instead of answering here, so a double click
        // passes the same selection check as Next.
        element->forceDefaultButton();
        return true;
    }
    return false;
}
