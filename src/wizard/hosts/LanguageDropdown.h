#pragma once
// Fills a drop-down element with the installed languages (by their own names, in case-insensitive order of
// those names) and reads the chosen one back. Each item's Id is the drop-down's Id, ".lcid." and the LCID.
// Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

class ZinqElement;
class ZinqParser;

namespace wizard {

class LanguageDropdown {
public:
    void setDropdownIdentifier(std::string identifier) { dropdownIdentifier_ = std::move(identifier); }
    const std::string& dropdownIdentifier() const { return dropdownIdentifier_; }
    // Rebuilds the items of root's element with the drop-down's Id; the item of currentLcid is selected (the
    // first when that language is not installed).
    void populateLanguageDropdownInZinqElement(const std::shared_ptr<ZinqElement>& root, int currentLcid);
    bool isLanguageDropdown(const std::shared_ptr<ZinqElement>& element) const;
    // The LCID of the element's selected item; -1 when the selection is not one of its items (an empty list
    // included) or the item's Id is not a language item's.
    int lcidForCurrentSelectionInLanguageDropdown(const std::shared_ptr<ZinqElement>& element) const;
    int lcidForCurrentSelection() const;
    void hideDropdown(bool hide);
    bool isCollapsed() const;
    int supportedLanguageCount() const;
    int currentLcid() const { return currentLcid_; }

private:
    std::string dropdownIdentifier_;
    int currentLcid_ = 0;
    std::map<std::string, int> localeLcids_;
    std::shared_ptr<ZinqParser> parser_;
    std::weak_ptr<ZinqElement> dropdown_;
    std::vector<std::shared_ptr<ZinqElement>> dropdownItems_;
    int currentIndex_ = 0;
};

// Orders texts as the language list does: case-insensitively by the user's collation.
bool languageNameLess(const std::string& a, const std::string& b);

} // namespace wizard
