/*
 * Expands the compact text of an animation into two parallel lists, one of frame indexes and one
 * of milliseconds. Construction and setScript both run the same parse, which reads items through a
 * small scanner, builds new lists and then replaces the old ones. Reading is lenient: it keeps the
 * steps found before the first item that does not start with a number. The lists grow together, so
 * one bounds check against the step count serves both lookups.
 */
#include "zinq/properties/ZinqAnimationScript.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>

namespace {

// Reads like the platform's scanner with its default skipping of white space.
class ScriptScanner {
public:
    explicit ScriptScanner(std::string_view text) : text_(text) {}

    bool isAtEnd() {
        skipWhiteSpace();
        return position_ >= text_.size();
    }

    // Reads an optional sign and digits. On failure the position stays before the sign, so the
    // caller can try something else there. White space is skipped before the sign but not after
    // it: "- 5" is no number.
    std::optional<int> scanInt() {
        skipWhiteSpace();
        std::size_t position = position_;
        bool negative = false;
        if (position < text_.size() && (text_[position] == '-' || text_[position] == '+')) {
            negative = text_[position] == '-';
            ++position;
        }
        if (position >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[position])))
            return std::nullopt;
        std::int64_t value = 0;
        while (position < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position]))) {
            // Digits past the int range are consumed but no longer added, so the 64-bit value
            // cannot overflow. "99999999999" stops growing at 9999999999 and is then clamped to
            // INT_MAX.
            if (value <= INT_MAX)
                value = value * 10 + (text_[position] - '0');
            ++position;
        }
        position_ = position;
        if (negative)
            value = -value;
        if (value > INT_MAX)
            return INT_MAX;
        if (value < INT_MIN)
            return INT_MIN;
        return static_cast<int>(value);
    }

    // Consumes the character when it comes next; otherwise leaves it for the next scan, which is
    // how the optional parts of an item are tested.
    bool scanCharacter(char character) {
        skipWhiteSpace();
        if (position_ < text_.size() && text_[position_] == character) {
            ++position_;
            return true;
        }
        return false;
    }

private:
    void skipWhiteSpace() {
        while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_])))
            ++position_;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

std::shared_ptr<ZinqAnimationScript> ZinqAnimationScript::animationScriptWithScript(std::string_view script) {
    return std::make_shared<ZinqAnimationScript>(script);
}

ZinqAnimationScript::ZinqAnimationScript(std::string_view script) {
    parseScript(script);
}

void ZinqAnimationScript::setScript(std::string_view script) {
    parseScript(script);
}

int ZinqAnimationScript::numberOfSteps() const {
    return static_cast<int>(frames_.size());
}

int ZinqAnimationScript::frameAtStep(int step) const {
    if (step < 0 || step >= numberOfSteps())
        return -1;
    return frames_[static_cast<std::size_t>(step)];
}

int ZinqAnimationScript::msAtStep(int step) const {
    if (step < 0 || step >= numberOfSteps())
        return -1;
    return msForFrames_[static_cast<std::size_t>(step)];
}

// "0-2:100,2-0:50" becomes frames 0,1,2,2,1,0 with 100 ms for the first three steps and 50 for the
// rest.
void ZinqAnimationScript::parseScript(std::string_view script) {
    std::vector<int> frames;
    std::vector<int> msForFrames;
    ScriptScanner scanner(script);
    while (!scanner.isAtEnd()) {
        const std::optional<int> from = scanner.scanInt();
        if (!from)
            break;
        int to = *from;
        int ms = 0;
        // A dash without a number after it leaves a single frame: "4-" means frame 4.
        if (scanner.scanCharacter('-'))
            to = scanner.scanInt().value_or(to);
        if (scanner.scanCharacter(':'))
            ms = scanner.scanInt().value_or(0);
        // The result is ignored, so the comma is optional: "1 2" gives two steps, and a trailing
        // comma does no harm.
        scanner.scanCharacter(',');

        const std::int64_t direction = to >= *from ? 1 : -1;
        // Both ends are included, and a range may run down. The test against the end follows the
        // push, so a single frame (from equal to to) still gives one step.
        for (std::int64_t frame = *from;; frame += direction) {
            // Leaves this range when the list is full. The outer loop reads on to the end of the
            // text but adds nothing more.
            if (frames.size() >= static_cast<std::size_t>(kMaximumSteps))
                break;
            frames.push_back(static_cast<int>(frame));
            msForFrames.push_back(ms);
            if (frame == to)
                break;
        }
    }
    frames_ = std::move(frames);
    msForFrames_ = std::move(msForFrames);
}

// Writes a range step by step: "0-1:50" gives "<ZinqAnimationScript 0:50,1:50>".
std::string ZinqAnimationScript::description() const {
    std::string text = "<ZinqAnimationScript";
    for (std::size_t step = 0; step < frames_.size(); ++step) {
        text += step == 0 ? ' ' : ',';
        text += std::to_string(frames_[step]);
        text += ':';
        text += std::to_string(msForFrames_[step]);
    }
    return text + ">";
}
