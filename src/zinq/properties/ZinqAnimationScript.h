#pragma once
// The frame script of an animated image: a list of steps, each a frame index and the milliseconds it shows
// (0 meaning the image's default time). Written as items "from[-to][:ms]" separated by ",", for example
// "0-2:100,2-0:50".

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ZinqAnimationScript {
public:
    static std::shared_ptr<ZinqAnimationScript> animationScriptWithScript(std::string_view script);
    explicit ZinqAnimationScript(std::string_view script);

    // Reads the text again, replacing every step.
    void setScript(std::string_view script);

    int numberOfSteps() const;
    // The frame of a step; -1 for a step outside the script.
    int frameAtStep(int step) const;
    // The milliseconds of a step; -1 for a step outside the script.
    int msAtStep(int step) const;

    // A script never holds more steps than this: a range such as "0-2000000000" would otherwise take all memory.
    static constexpr int kMaximumSteps = 100000;

    std::string description() const;
    bool operator==(const ZinqAnimationScript& other) const {
        return frames_ == other.frames_ && msForFrames_ == other.msForFrames_;
    }

private:
    void parseScript(std::string_view script);

    std::vector<int> frames_;
    std::vector<int> msForFrames_;
};
