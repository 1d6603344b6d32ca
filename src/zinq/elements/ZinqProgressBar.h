#pragma once
// The markup element "ProgressBar": an overlap panel over one picture of two halves side by side (the left the
// empty track, the right the fill), shown by two nine-grid "Image" children: the track fills the bar, the fill
// is W x Progress / ProgressRange wide (W the bar's layout width). With ProgressRange 0 the bar is
// indeterminate: a segment up to 80 wide slides across the track, one step of 5 every 50 ms, while the bar is
// shown (inside a collapsed or invisible panel it waits where it is, with no timer, until it is shown again).
//
// The children are rebuilt from the picture whenever ProgressImageId changes. The fill's size and place are
// written as its MinWidth, MaxWidth, PaddingLeft and Visible, and only when they change, so a bar at rest asks
// for no layout. Once the bar has its place, a new progress and the indeterminate step lay out the bar's own
// children only: the bar's size does not follow its fill, so the window keeps its layout.

#include <memory>
#include <optional>

#include "mac/MainLoop.h"
#include "zinq/elements/ZinqStackingPanels.h"

class ZinqAnimatedImage;
class ZinqImage;

class ZinqProgressBar : public ZinqOverlapPanel {
public:
    static constexpr int kStep = 5;
    static constexpr int kSegmentWidth = 80;
    static constexpr std::uint64_t kAnimationIntervalMs = 50;

    ~ZinqProgressBar() override;

    std::string elementName() const override { return "ProgressBar"; }
    void updateView(const std::shared_ptr<mac::View>& view) override;
    bool handlePropertyChanged(std::string_view name) override;
    // Shown again (the bar or a panel around it): an indeterminate bar's timer runs again.
    void setAnimationRunning(bool running) override;
    // Within a full layout the bar learns its width only when it is placed: the fill is worked out for that width
    // there, and the halves measured again when it changed, so that the same pass shows it.
    void arrangeChildrenInRect(mac::Rect rect) override;

    // Loads the picture and builds the two children when they are missing; whether both exist.
    bool ensureImageLoaded();
    // Sizes and places the fill from the progress (nothing without a picture or while the bar is hidden).
    void redraw();
    // The same within the bar alone when it has been laid out (true), asking the host for nothing.
    bool redrawInPlace();
    // The indeterminate step (nothing while a range is set or the bar is not shown); the segment follows at once.
    void advanceFrame();

    int animationFrame() const { return animationFrame_; }
    // The indeterminate timer runs (not while the bar waits hidden).
    bool isAnimating() const { return animationTimer_ != 0; }
    const std::shared_ptr<ZinqImage>& backgroundImage() const { return backgroundImage_; }
    const std::shared_ptr<ZinqImage>& progressImage() const { return progressImage_; }

private:
    void startAnimationTimer();
    void stopAnimationTimer();
    // Stops the timer and keeps the step; resuming starts it again from that step.
    void pauseAnimationTimer();
    void resumeAnimationTimer();
    void progressRangeUpdated();
    void progressImageIdUpdated();
    std::shared_ptr<ZinqImage> makeHalfImage(std::shared_ptr<ZinqAnimatedImage> half);
    // A property of a half: in place while writingInPlace_ (the bar or the layout that has not measured yet lays
    // the halves out itself), otherwise through the host, which lays the window out again.
    void writeHalf(ZinqImage& half, const std::string& value, std::string_view name);
    void writeFill(std::string_view name, const std::string& text);
    // Redraws with the fill's properties written in place, asking the host for nothing; whether any changed.
    bool redrawFillInPlace();

    std::shared_ptr<ZinqAnimatedImage> backgroundSourceImage_;
    std::shared_ptr<ZinqImage> backgroundImage_;
    std::shared_ptr<ZinqAnimatedImage> progressSourceImage_;
    std::shared_ptr<ZinqImage> progressImage_;
    int animationFrame_ = 0;
    // The halves' writes are laid out without the host: by the bar itself (redrawInPlace), or by the layout that
    // makes the bar's view before it measures (updateView building the halves).
    bool writingInPlace_ = false;
    // Whether the last redraw in place wrote any property of the fill.
    bool wroteInPlace_ = false;
    // The bar lays its halves out again after a redraw in place (its arranging need not redraw once more).
    bool relayingOutInPlace_ = false;
    // What the last redraw wrote into the fill (none for a fill just made): a progress tick that leaves the fill's
    // pixels as they were (most ticks) writes nothing, and looks at none of the fill's properties either.
    struct FillWritten {
        bool determinate = false;
        int left = 0, width = 0;
        bool shown = false;
        bool operator==(const FillWritten&) const = default;
    };
    std::optional<FillWritten> fillWritten_;
    mac::TimerId animationTimer_ = 0;
};
