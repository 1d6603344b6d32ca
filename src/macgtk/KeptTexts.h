#pragma once
// Results of laying text out, kept for the same text asked again: a window lays out and paints the same labels on
// every layout pass and paint, and Pango's shaping costs far more than a look-up. An entry answers only a text equal
// in everything that changes the result: the characters, every run's attributes (font, colour, underline, paragraph
// style with its direction and alignment), the width, and for drawing the device matrix and font options of the
// cairo context. Long texts are not kept; when too many are kept the whole store starts again.

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mac/appkit/AttributedString.h"

namespace macgtk {

struct KeptTextKey {
    mac::AttributedString text;
    float maxWidth = 0;
    // The drawing context's linear part (xx, yx, xy, yy) and font options' hash; zero when measuring.
    std::array<double, 4> matrix{};
    unsigned long fontOptions = 0;
    bool operator==(const KeptTextKey&) const = default;
};

template <typename Value> class KeptTexts {
public:
    static constexpr std::size_t kLongestKept = 4096;
    static constexpr std::size_t kMostKept = 256;

    // The kept value, or null.
    const Value* find(const KeptTextKey& key, const std::string& plain) const {
        const auto found = byPlainText_.find(plain);
        if (found == byPlainText_.end())
            return nullptr;
        for (const auto& [kept, value] : found->second) {
            if (kept == key)
                return &value;
        }
        return nullptr;
    }

    void keep(KeptTextKey key, const std::string& plain, Value value) {
        if (plain.size() > kLongestKept)
            return;
        if (count_ >= kMostKept) {
            byPlainText_.clear();
            count_ = 0;
        }
        byPlainText_[plain].emplace_back(std::move(key), std::move(value));
        ++count_;
    }

    void clear() {
        byPlainText_.clear();
        count_ = 0;
    }

private:
    std::unordered_map<std::string, std::vector<std::pair<KeptTextKey, Value>>> byPlainText_;
    std::size_t count_ = 0;
};

} // namespace macgtk
