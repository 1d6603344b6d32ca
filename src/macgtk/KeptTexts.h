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

// What else a drawn layout depends on: the cairo context's linear part (xx, yx, xy, yy) and its font options' hash;
// zero when measuring.
struct KeptTextContext {
    std::array<double, 4> matrix{};
    unsigned long fontOptions = 0;
    bool operator==(const KeptTextContext&) const = default;
};

template <typename Value> class KeptTexts {
public:
    static constexpr std::size_t kLongestKept = 4096;
    static constexpr std::size_t kMostKept = 256;

    // The kept value, or null; plain is the text's characters (text.string()).
    const Value* find(const std::string& plain, const mac::AttributedString& text, float maxWidth,
                      const KeptTextContext& context = {}) const {
        const auto found = byPlainText_.find(plain);
        if (found == byPlainText_.end())
            return nullptr;
        for (const Entry& kept : found->second) {
            if (kept.maxWidth == maxWidth && kept.context == context && kept.text == text)
                return &kept.value;
        }
        return nullptr;
    }

    // Offers the value kept for an equal text at each other width, until `use` takes one (answers true).
    template <typename Use>
    bool useOtherWidth(const std::string& plain, const mac::AttributedString& text, const KeptTextContext& context,
                       Use use) const {
        const auto found = byPlainText_.find(plain);
        if (found == byPlainText_.end())
            return false;
        for (const Entry& kept : found->second) {
            if (kept.context == context && kept.text == text && use(kept.value))
                return true;
        }
        return false;
    }

    void keep(const std::string& plain, const mac::AttributedString& text, float maxWidth,
              const KeptTextContext& context, Value value) {
        if (plain.size() > kLongestKept)
            return;
        if (count_ >= kMostKept) {
            byPlainText_.clear();
            count_ = 0;
        }
        byPlainText_[plain].push_back(Entry{text, maxWidth, context, std::move(value)});
        ++count_;
    }

private:
    struct Entry {
        mac::AttributedString text;
        float maxWidth;
        KeptTextContext context;
        Value value;
    };
    std::unordered_map<std::string, std::vector<Entry>> byPlainText_;
    std::size_t count_ = 0;
};

} // namespace macgtk
