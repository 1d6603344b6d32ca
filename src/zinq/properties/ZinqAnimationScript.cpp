#include "zinq/properties/ZinqAnimationScript.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>

namespace {

// Reads like the platform's scanner with its default skipping of white space.
class ScriptScanner {
public:
    explicit ScriptScanner(std::string_view text) : m_text(text) {}

    bool isAtEnd() {
        skipWhiteSpace();
        return m_position >= m_text.size();
    }

    std::optional<int> scanInt() {
        skipWhiteSpace();
        std::size_t position = m_position;
        bool negative = false;
        if (position < m_text.size() && (m_text[position] == '-' || m_text[position] == '+')) {
            negative = m_text[position] == '-';
            ++position;
        }
        if (position >= m_text.size() || !std::isdigit(static_cast<unsigned char>(m_text[position])))
            return std::nullopt;
        std::int64_t value = 0;
        while (position < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[position]))) {
            if (value <= INT_MAX)
                value = value * 10 + (m_text[position] - '0');
            ++position;
        }
        m_position = position;
        if (negative)
            value = -value;
        if (value > INT_MAX)
            return INT_MAX;
        if (value < INT_MIN)
            return INT_MIN;
        return static_cast<int>(value);
    }

    bool scanCharacter(char character) {
        skipWhiteSpace();
        if (m_position < m_text.size() && m_text[m_position] == character) {
            ++m_position;
            return true;
        }
        return false;
    }

private:
    void skipWhiteSpace() {
        while (m_position < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_position])))
            ++m_position;
    }

    std::string_view m_text;
    std::size_t m_position = 0;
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
    return static_cast<int>(m_frames.size());
}

int ZinqAnimationScript::frameAtStep(int step) const {
    if (step < 0 || step >= numberOfSteps())
        return -1;
    return m_frames[static_cast<std::size_t>(step)];
}

int ZinqAnimationScript::msAtStep(int step) const {
    if (step < 0 || step >= numberOfSteps())
        return -1;
    return m_msForFrames[static_cast<std::size_t>(step)];
}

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
        if (scanner.scanCharacter('-'))
            to = scanner.scanInt().value_or(to);
        if (scanner.scanCharacter(':'))
            ms = scanner.scanInt().value_or(0);
        scanner.scanCharacter(',');

        const std::int64_t direction = to >= *from ? 1 : -1;
        for (std::int64_t frame = *from;; frame += direction) {
            if (frames.size() >= static_cast<std::size_t>(kMaximumSteps))
                break;
            frames.push_back(static_cast<int>(frame));
            msForFrames.push_back(ms);
            if (frame == to)
                break;
        }
    }
    m_frames = std::move(frames);
    m_msForFrames = std::move(msForFrames);
}

std::string ZinqAnimationScript::description() const {
    std::string text = "<ZinqAnimationScript";
    for (std::size_t step = 0; step < m_frames.size(); ++step) {
        text += step == 0 ? ' ' : ',';
        text += std::to_string(m_frames[step]);
        text += ':';
        text += std::to_string(m_msForFrames[step]);
    }
    return text + ">";
}
