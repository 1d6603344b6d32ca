/*
 * Turns the installed languages into drop-down items and turns the selected item back into an
 * LCID. The item's Id carries the LCID, so reading needs no lookup table and works on whatever
 * element is passed in. The identifier must be set before the list is populated, as it both finds
 * the element and starts each item's Id. The element is held weakly: once it is gone, queries
 * answer -1, false or 0.
 */
#include "wizard/hosts/LanguageDropdown.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/lcid/TeskLCID.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"

namespace wizard {

namespace {

// Written by populate and matched when reading back: Id "Lang" and LCID 1033 give
// "Lang.lcid.1033".
const char* const kLcidInfix = ".lcid.";

} // namespace

// The collator is made once, at the first call, so a later change of the default locale does not
// alter the order.
bool languageNameLess(const std::string& a, const std::string& b) {
    UErrorCode status = U_ZERO_ERROR;
    static const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode made = U_ZERO_ERROR;
        // A process without a locale of its own (POSIX) would order by code point: the root collation instead.
        const icu::Locale& own = icu::Locale::getDefault();
        const bool posix = std::string(own.getVariant()) == "POSIX" || std::string(own.getName()) == "c";
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : own, made));
        if (U_SUCCESS(made) && c)
            c->setStrength(icu::Collator::SECONDARY); // case does not count
        return U_SUCCESS(made) ? std::move(c) : nullptr;
    }();
    if (collator) {
        const UCollationResult order =
            collator->compare(icu::UnicodeString::fromUTF8(a), icu::UnicodeString::fromUTF8(b), status);
        if (U_SUCCESS(status) && order != UCOL_EQUAL)
            return order == UCOL_LESS;
    }
    // Reached when there is no collator, the comparison failed or it found both equal. "English"
    // and "english" tie there and are ordered by bytes, so different names never count as
    // equivalent.
    return a < b;
}

// The old state is dropped first, so when root has no such drop-down the selection reads as -1.
void LanguageDropdown::populateLanguageDropdownInZinqElement(const std::shared_ptr<ZinqElement>& root,
                                                             int currentLcid) {
    localeLcids_.clear();
    parser_.reset();
    dropdown_.reset();
    dropdownItems_.clear();
    currentIndex_ = 0;
    currentLcid_ = currentLcid;
    // Keyed by display name: two LCIDs with the same name leave one entry, the later one.
    for (const TeskLCID::Lcid lcid : TeskLCID::installedLcids())
        localeLcids_[TeskLCID::displayNameForLcid(lcid)] = lcid;
    const std::shared_ptr<ZinqElement> dropdown = root ? root->findElementWithId(dropdownIdentifier_) : nullptr;
    if (!dropdown)
        return;
    dropdown_ = dropdown;
    parser_ = ZinqParser::parserWithHost(dropdown->host());
    std::vector<std::string> names;
    for (const auto& [name, lcid] : localeLcids_)
        names.push_back(name);
    std::stable_sort(names.begin(), names.end(), languageNameLess);
    for (const std::string& name : names) {
        const int lcid = localeLcids_[name];
        std::shared_ptr<ZinqElement> item = parser_->createElement("DropDownItem");
        if (!item)
            continue;
        item->setProperty(name, "Text");
        item->setProperty(dropdownIdentifier_ + kLcidInfix + std::to_string(lcid), "Id");
        // Counted from the items made so far, not from the names, as a name whose element could
        // not be created is skipped.
        if (lcid == currentLcid)
            currentIndex_ = static_cast<int>(dropdownItems_.size());
        dropdownItems_.push_back(std::move(item));
    }
    dropdown->removeAllChildren();
    for (const std::shared_ptr<ZinqElement>& item : dropdownItems_)
        dropdown->addChild(item);
    dropdown->setProperty(std::to_string(currentIndex_), "SelectedIndex");
}

bool LanguageDropdown::isLanguageDropdown(const std::shared_ptr<ZinqElement>& element) const {
    return element && !dropdownIdentifier_.empty() && element->elementId() == dropdownIdentifier_;
}

int LanguageDropdown::lcidForCurrentSelectionInLanguageDropdown(const std::shared_ptr<ZinqElement>& element) const {
    if (!element)
        return -1;
    // An empty list still says "0": the selection must be one of the items before it is read.
    const int index = element->intPropertyWithName("SelectedIndex");
    if (index < 0 || index >= element->childCount())
        return -1;
    const std::shared_ptr<ZinqElement> item = element->childAtIndex(static_cast<unsigned>(index));
    const std::string prefix = dropdownIdentifier_ + kLcidInfix;
    const std::string itemId = item ? item->elementId() : std::string();
    // An Id that ends right after the prefix is refused too, so digits is not empty below.
    if (itemId.size() <= prefix.size() || itemId.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const std::string digits = itemId.substr(prefix.size());
    // Nine digits are at most 999999999, which fits an int, so atoi cannot overflow.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 9)
        return -1;
    return std::atoi(digits.c_str());
}

int LanguageDropdown::lcidForCurrentSelection() const {
    return lcidForCurrentSelectionInLanguageDropdown(dropdown_.lock());
}

void LanguageDropdown::hideDropdown(bool hide) {
    if (const std::shared_ptr<ZinqElement> dropdown = dropdown_.lock())
        dropdown->setProperty(hide ? "true" : "false", "Collapsed");
}

bool LanguageDropdown::isCollapsed() const {
    const std::shared_ptr<ZinqElement> dropdown = dropdown_.lock();
    return dropdown && dropdown->boolPropertyWithName("Collapsed");
}

// Counts the element's children, so it is 0 before populating.
int LanguageDropdown::supportedLanguageCount() const {
    const std::shared_ptr<ZinqElement> dropdown = dropdown_.lock();
    return dropdown ? dropdown->childCount() : 0;
}

} // namespace wizard
