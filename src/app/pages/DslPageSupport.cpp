/*
 * Shared helpers for the DSL pages: they read and write numbers in the worker's store, fill and
 * query list boxes, and copy a provider into the line page. Worker values arrive as type-erased
 * objects, so numbers pass through one converter that yields nothing for what it cannot read. List
 * rows carry their entry as an untyped pointer, which the page that added them must cast back to
 * the same type. Most helpers accept missing elements and then do nothing or return an empty
 * result.
 */
#include "app/pages/DslPageSupport.h"

#include "app/state/SetupWizardState.h"
#include "mac/Value.h"
#include "platform/setup/HSSettings.h"
#include "services/AlertPanels.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/answers/DslAnswers.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"

#include <algorithm>

namespace dslpages {

namespace {

std::optional<long long> numberOfText(const std::string& text) {
    // Any integer of up to 18 characters fits in a long long, so the conversion below cannot
    // overflow. A longer text is refused even if it is only padded with zeros.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::size_t used = 0;
    try {
        const long long value = std::stoll(text, &used);
        // The whole text has to be used: for 12ab the conversion stops after 2 of 4 characters, so
        // the result is empty. A sign is accepted, so -1 is read as a number.
        return used == text.size() ? std::optional<long long>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<long long> numberValue(const std::any& value) {
    // An any_cast matches the exact type only, which is why int and long long are tried separately
    // below. Other types give no number, and so do mac::Value arrays and dictionaries.
    if (const auto* v = std::any_cast<mac::Value>(&value)) {
        if (v->isInteger() || v->isReal())
            return v->asInteger();
        if (v->isString())
            return numberOfText(v->string());
        return std::nullopt;
    }
    if (const auto* text = std::any_cast<std::string>(&value))
        return numberOfText(*text);
    if (const auto* i = std::any_cast<int>(&value))
        return *i;
    if (const auto* l = std::any_cast<long long>(&value))
        return *l;
    return std::nullopt;
}

std::optional<long long> workerNumber(const std::string& key) {
    return numberValue(SetupWizardState::worker()->threadObjectForKey(key));
}

bool workerHas(const std::string& key) {
    // Presence is not the same as a number: a stored region entry counts here although
    // workerNumber returns nothing for it.
    return SetupWizardState::worker()->threadObjectForKey(key).has_value();
}

void setWorkerNumber(long long value, const std::string& key) {
    SetupWizardState::worker()->setThreadObject(mac::Value(value), key);
}

void removeWorkerValue(const std::string& key) {
    // An empty any stands for no value, which is the state workerHas reports as false.
    SetupWizardState::worker()->setThreadObject(std::any(), key);
}

bool hasElementId(const std::shared_ptr<ZinqElement>& element, const char* id) {
    return element && element->hasId(id);
}

std::string boxText(const std::shared_ptr<ZinqElement>& box) {
    return box ? box->stringValueForProperty("Text") : std::string();
}

bool onlyDigits(const std::string& text) {
    // Empty text gives true, so callers that need a value must test for one separately.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void clearListRows(const std::shared_ptr<ZinqElement>& list) {
    if (list)
        list->removeAllChildren();
}

void addListRow(wizard::WizardState& page, const std::shared_ptr<ZinqElement>& list, const std::string& text,
                std::shared_ptr<void> entry) {
    const std::shared_ptr<ZinqParser> parser = page.zinqParser();
    std::shared_ptr<ZinqElement> row = parser ? parser->createElement("Text") : nullptr;
    if (!list || !row)
        return;
    row->setValueForProperty(text, "Text");
    row->setStoredObject(std::move(entry));
    // In a right-to-left locale the row keeps a left-to-right layout but is aligned to the right
    // edge.
    if (page.resourceLoader() && LocaleIsRightToLeft(page.resourceLoader()->locale())) {
        row->setValueForProperty(std::string("LeftToRight"), "LayoutDirection");
        row->setValueForProperty(std::string("Right"), "HorizontalAlignment");
    }
    list->addChild(row);
}

std::shared_ptr<void> selectedEntry(const std::shared_ptr<ZinqElement>& list) {
    if (!list)
        return nullptr;
    const int index = list->intValueForProperty("SelectedIndex");
    const auto rows = list->children();
    // With three rows the indexes 0 to 2 are accepted; -1 or 3 gives null, as does a row without
    // an entry.
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return nullptr;
    return rows[static_cast<std::size_t>(index)]->storedObject();
}

void applyListCheckBox(const std::shared_ptr<ZinqElement>& list, const std::shared_ptr<ZinqElement>& checkBox) {
    if (!list || !checkBox)
        return;
    const bool checked = checkBox->boolValueForProperty("Checked");
    // The list is only disabled, not cleared, so its selected row is still there once the box is
    // unticked.
    list->setValueForProperty(BindingSwitch(checked), "Disabled");
    list->setValueForProperty(std::string(checked ? "50" : "0"), "DisabledOpacity");
}

bool listOrCheckBoxChosen(const std::shared_ptr<ZinqElement>& list, const std::shared_ptr<ZinqElement>& checkBox) {
    // A selected row is enough even while the checkbox has the list disabled.
    if (list && list->intValueForProperty("SelectedIndex") >= 0)
        return true;
    return checkBox && checkBox->boolValueForProperty("Checked");
}

void applyProvider(wizard::WizardState& page, const DslIspSettings& provider) {
    // The worker gets the provider first, so its answer does not depend on a window; without one
    // only the boxes stay unfilled.
    answerDslProvider(*SetupWizardState::worker(), provider);
    const std::shared_ptr<wizard::WizardPageWindow> window = page.teskWizard();
    if (!window)
        return;
    auto set = [&window](const char* id, const std::string& value, const char* property) {
        // Elements that are not found are skipped, so one missing box does not stop the others
        // from being filled.
        if (std::shared_ptr<ZinqElement> element = window->findElementWithPath({id}))
            element->setValueForProperty(value, property);
    };
    set("DSLSettingsVPIEditBox", std::to_string(provider.vpi), "Text");
    set("DSLSettingsVCIEditBox", std::to_string(provider.vci), "Text");
    set("DSLSettingsMUXDropDown", std::to_string(provider.multiplexing), "SelectedIndex");
}

} // namespace dslpages
