/*
 * Turns a format into bullet texts, measures them and hands them to the list's view. The bullets
 * and their greatest width are each kept as cached layout objects, so padding and view update can
 * share one set of bullets. Padding asks for the width, which asks for the bullets, which read the
 * format and text attributes only when nothing is cached.
 */
#include "zinq/elements/ZinqBulletedList.h"

#include <algorithm>
#include <any>

#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/views/ZinqBulletedListView.h"

namespace {

constexpr const char* kCachedBullets = "CachedBullets";
constexpr const char* kCachedMaxBulletWidth = "CachedMaxBulletWidth";

} // namespace

std::shared_ptr<ZinqDefaults> ZinqBulletedList::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults =
        ZinqDefaults::defaultsWithValuesAndKeys({{"\u2022", ZinqPropertyName::BulletFormat}});
    defaults->addBaseDefaults(ZinqVerticalPanel::elementDefaults());
    return defaults;
}

// Copies the text up to each "#", then replaces the mark, reading pairs from the left. For number
// 3, "(#)" gives "(3)" and "###" gives "#3": the first two marks make the literal and the third
// the number.
std::string ZinqBulletedList::bulletText(std::string_view format, int number) {
    std::string text;
    std::size_t at = 0;
    while (at < format.size()) {
        const std::size_t hash = format.find('#', at);
        text.append(format.substr(at, hash == std::string_view::npos ? std::string_view::npos : hash - at));
        if (hash == std::string_view::npos)
            break;
        if (format.substr(hash, 2) == "##") {
            text += '#';
            at = hash + 2;
        } else {
            text += std::to_string(number);
            at = hash + 1;
        }
    }
    return text;
}

std::optional<ZinqViewClass> ZinqBulletedList::viewClass() const {
    return ZinqViewClass{"ZinqBulletedListView",
                         [](mac::Rect frame) { return std::make_shared<ZinqBulletedListView>(frame); }};
}

std::vector<mac::AttributedString> ZinqBulletedList::bullets() {
    // A local copy, since the pointer any_cast returns leads into it. An empty list cached for an
    // element without children counts as found as well.
    const std::any cached = cachedLayoutObject(kCachedBullets);
    if (const auto* found = std::any_cast<std::vector<mac::AttributedString>>(&cached))
        return *found;
    const std::string format = stringValueForProperty(ZinqPropertyName::BulletFormat);
    const mac::TextAttributes attributes = textAttributes();
    std::vector<mac::AttributedString> made;
    for (int n = 1; n <= childCount(); ++n) {
        std::string text = bulletText(format, n);
        // Compares texts rather than searching for "#". A format of "##" yields "#", which
        // differs, so it still makes one equal bullet per child.
        const bool same = text == format;
        made.emplace_back(std::move(text), attributes);
        // A format without "#" makes one bullet for all.
        if (same)
            break;
    }
    setCachedLayoutObject(made, kCachedBullets);
    return made;
}

float ZinqBulletedList::maxBulletWidth() {
    const std::any cached = cachedLayoutObject(kCachedMaxBulletWidth);
    if (const auto* found = std::any_cast<float>(&cached))
        return *found;
    // Stays 0 when there are no bullets.
    float widest = 0;
    for (const mac::AttributedString& bullet : bullets())
        widest = std::max(widest, bullet.size().width);
    setCachedLayoutObject(widest, kCachedMaxBulletWidth);
    return widest;
}

// The order is top, right, bottom, left. A widest bullet of 12 gives a left inset of 17; with no
// children the gap of 5 remains.
ZinqInsets ZinqBulletedList::layoutPadding() {
    return {0, 0, 0, maxBulletWidth() + kBulletGap};
}

void ZinqBulletedList::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqVerticalPanel::updateView(view);
    if (const auto list = std::dynamic_pointer_cast<ZinqBulletedListView>(view)) {
        list->setLayoutDirection(intValueForProperty(ZinqPropertyName::LayoutDirection));
        list->setBullets(bullets());
    }
}
