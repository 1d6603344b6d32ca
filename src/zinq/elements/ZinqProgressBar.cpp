#include "zinq/elements/ZinqProgressBar.h"

#include <algorithm>

#include "mac/SystemLog.h"
#include "mac/appkit/View.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/parser/ZinqParser.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/util/ZinqFiles.h"
#include "zinq/views/ZinqAnimatedImage.h"

ZinqProgressBar::~ZinqProgressBar() {
    stopAnimationTimer();
}

void ZinqProgressBar::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqOverlapPanel::updateView(view);
    // A layout makes the views before it measures: the halves built now are measured by the same pass, the bar's
    // width is known, and its fill worked out, when it places the bar (arrangeChildrenInRect).
    if (isLayingOut()) {
        writingInPlace_ = true;
        ensureImageLoaded();
        writingInPlace_ = false;
    } else {
        redraw();
    }
    // The fill may have moved without any input: the window shows the bar again.
    if (view)
        view->setNeedsDisplay(true);
}

// Writes a property only when its text changes: outside redrawInPlace every write asks the host for a layout.
void ZinqProgressBar::writeFill(std::string_view name, const std::string& text) {
    ZinqImage& fill = *progressImage_;
    const std::optional<ZinqPropertyValue> own = fill.explicitValueForProperty(name);
    if (own && !own->isBinding() && own->description() == text)
        return;
    writeHalf(fill, text, name);
}

void ZinqProgressBar::writeHalf(ZinqImage& half, const std::string& value, std::string_view name) {
    if (writingInPlace_) {
        half.setValueForPropertyInPlace(value, name);
        wroteInPlace_ = true;
    } else {
        half.setValueForProperty(value, name);
    }
}

bool ZinqProgressBar::redrawFillInPlace() {
    writingInPlace_ = true;
    wroteInPlace_ = false;
    redraw();
    writingInPlace_ = false;
    return wroteInPlace_;
}

bool ZinqProgressBar::redrawInPlace() {
    // Before its first layout the bar has no width to fill, and within a layout the layout places the fill.
    if (isLayingOut() || layoutRect().size.width <= 0 || !progressImage_)
        return false;
    // A progress that leaves the fill as it was (the same width, or still too narrow to show) moves nothing.
    if (redrawFillInPlace()) {
        relayingOutInPlace_ = true;
        relayoutChildrenInPlace();
        relayingOutInPlace_ = false;
    }
    return true;
}

void ZinqProgressBar::arrangeChildrenInRect(mac::Rect rect) {
    // The halves were measured in this pass with the fill as it was.
    if (progressImage_ && !relayingOutInPlace_ && redrawFillInPlace())
        measureChildrenAgainInPass();
    ZinqOverlapPanel::arrangeChildrenInRect(rect);
}

bool ZinqProgressBar::handlePropertyChanged(std::string_view name) {
    const bool handled = ZinqOverlapPanel::handlePropertyChanged(name);
    if (name == ZinqPropertyName::Progress && redrawInPlace())
        return true;
    if (name == ZinqPropertyName::ProgressRange) {
        progressRangeUpdated();
        return true;
    }
    if (name == ZinqPropertyName::ProgressImageId) {
        progressImageIdUpdated();
        return true;
    }
    return handled;
}

std::shared_ptr<ZinqImage> ZinqProgressBar::makeHalfImage(std::shared_ptr<ZinqAnimatedImage> half) {
    const std::shared_ptr<ZinqHost> owner = host();
    std::shared_ptr<ZinqImage> image =
        owner ? std::dynamic_pointer_cast<ZinqImage>(ZinqParser::parserWithHost(owner)->createElement("Image"))
              : nullptr;
    if (!image) {
        // The kind is not registered (the toolkit not started): an image element of the class itself.
        image = std::make_shared<ZinqImage>();
        image->setPropertyDefaults(ZinqImage::elementDefaults());
        image->setHost(owner);
    }
    writeHalf(*image, "NineGrid", ZinqPropertyName::HorizontalStretchMode);
    writeHalf(*image, "NineGrid", ZinqPropertyName::VerticalStretchMode);
    image->setAnimatedImage(std::move(half));
    return image;
}

bool ZinqProgressBar::ensureImageLoaded() {
    if (backgroundSourceImage_ && progressSourceImage_)
        return true;
    const std::string id = stringValueForProperty(ZinqPropertyName::ProgressImageId);
    const std::shared_ptr<ZinqHost> owner = host();
    if (id.empty() || !owner)
        return false;
    const std::optional<std::string> location = ZinqImage::locationOfImageId(*owner, id);
    const std::optional<std::filesystem::path> path = location ? zinq::hostPathOf(*location) : std::nullopt;
    const std::optional<mac::Image> image = path ? mac::Image::imageWithContentsOfFile(*path) : std::nullopt;
    if (!image)
        return false;
    const int width = static_cast<int>(image->size().width);
    if (width % 2 != 0) {
        mac::SystemLog::log("ProgressBar image is not divisible by 2!");
        return false;
    }
    const float half = static_cast<float>(width / 2), height = image->size().height;
    removeAllChildren();
    const auto asText = [](int value) { return std::to_string(value); };

    backgroundSourceImage_ =
        ZinqAnimatedImage::animatedImageWithImage(image->subImage(mac::Rect::make(0, 0, half, height)), 1);
    backgroundImage_ = makeHalfImage(backgroundSourceImage_);
    for (std::string_view name : {ZinqPropertyName::MinWidth, ZinqPropertyName::MaxWidth, ZinqPropertyName::MinHeight,
                                  ZinqPropertyName::MaxHeight})
        writeHalf(*backgroundImage_, asText(intValueForProperty(name)), name);
    // The track spans the bar however wide the bar is laid out (a bar that fills its row is wider than its least
    // width): the fill is worked out for that width, and must never run past the track's end.
    writeHalf(*backgroundImage_, "true", ZinqPropertyName::FillHorizontal);
    addChild(backgroundImage_);

    progressSourceImage_ =
        ZinqAnimatedImage::animatedImageWithImage(image->subImage(mac::Rect::make(half, 0, half, height)), 1);
    progressImage_ = makeHalfImage(progressSourceImage_);
    fillWritten_.reset();
    writeHalf(*progressImage_, "0", ZinqPropertyName::MinWidth);
    writeHalf(*progressImage_, "0", ZinqPropertyName::MaxWidth);
    for (std::string_view name : {ZinqPropertyName::MinHeight, ZinqPropertyName::MaxHeight})
        writeHalf(*progressImage_, asText(intValueForProperty(name)), name);
    addChild(progressImage_);

    progressRangeUpdated();
    return true;
}

void ZinqProgressBar::redraw() {
    if (!ensureImageLoaded() || !boolValueForProperty(ZinqPropertyName::Visible) || !progressImage_)
        return;
    const float width = layoutRect().size.width;
    const int range = intValueForProperty(ZinqPropertyName::ProgressRange);
    FillWritten fill;
    fill.determinate = range != 0;
    if (fill.determinate) {
        // The integer part of W x Progress / Range, kept within the bar whatever the progress says.
        const double exact = static_cast<double>(width) * intValueForProperty(ZinqPropertyName::Progress) / range;
        const int fillWidth = static_cast<int>(std::clamp(exact, 0.0, static_cast<double>(width)));
        // A fill narrower than its own nine-grid picture is not shown.
        fill.shown = static_cast<float>(fillWidth) > progressSourceImage_->frameSize().width;
        fill.width = fill.shown ? fillWidth : 0;
    } else {
        fill.left = std::max(0, animationFrame_ * kStep - kSegmentWidth);
        const int right =
            static_cast<int>(std::min(static_cast<double>(width), static_cast<double>(animationFrame_ * kStep)));
        fill.width = std::max(0, right - fill.left);
        fill.shown = true;
    }
    if (fillWritten_ == fill)
        return;
    fillWritten_ = fill;
    if (fill.determinate) {
        // An indeterminate phase before may have moved the fill.
        writeFill(ZinqPropertyName::PaddingLeft, "0");
        if (fill.shown) {
            writeFill(ZinqPropertyName::MinWidth, std::to_string(fill.width));
            writeFill(ZinqPropertyName::MaxWidth, std::to_string(fill.width));
            writeFill(ZinqPropertyName::Visible, "true");
        } else {
            writeFill(ZinqPropertyName::Visible, "false");
        }
        return;
    }
    writeFill(ZinqPropertyName::MaxWidth, std::to_string(fill.width));
    writeFill(ZinqPropertyName::MinWidth, std::to_string(fill.width));
    writeFill(ZinqPropertyName::PaddingLeft, std::to_string(fill.left));
}

void ZinqProgressBar::advanceFrame() {
    if (intValueForProperty(ZinqPropertyName::ProgressRange) != 0)
        return;
    // A bar nobody sees (a wizard's other pages are collapsed, not unloaded) stays where it is, and so does its
    // timer: it would wake the loop 20 times a second for the rest of the set-up. Shown again, it goes on from
    // the same step (setAnimationRunning).
    if (!isTrueVisible()) {
        pauseAnimationTimer();
        return;
    }
    ++animationFrame_;
    if (animationFrame_ * kStep - kSegmentWidth >= layoutRect().size.width)
        animationFrame_ = 0;
    if (!redrawInPlace())
        redraw();
}

void ZinqProgressBar::startAnimationTimer() {
    stopAnimationTimer();
    resumeAnimationTimer();
}

void ZinqProgressBar::resumeAnimationTimer() {
    // The timer lives no longer than the bar: the destructor stops it.
    animationTimer_ = mac::MainLoop::main().addTimer(kAnimationIntervalMs, true, [this] { advanceFrame(); });
}

void ZinqProgressBar::stopAnimationTimer() {
    pauseAnimationTimer();
    animationFrame_ = 0;
}

void ZinqProgressBar::pauseAnimationTimer() {
    if (animationTimer_)
        mac::MainLoop::main().cancelTimer(animationTimer_);
    animationTimer_ = 0;
}

void ZinqProgressBar::setAnimationRunning(bool running) {
    ZinqOverlapPanel::setAnimationRunning(running);
    // Told when the bar or a panel around it is shown again: an indeterminate bar that waited hidden moves on.
    if (running && !animationTimer_ && progressImage_ && intValueForProperty(ZinqPropertyName::ProgressRange) == 0)
        resumeAnimationTimer();
}

void ZinqProgressBar::progressRangeUpdated() {
    if (intValueForProperty(ZinqPropertyName::ProgressRange) == 0)
        startAnimationTimer();
    else
        stopAnimationTimer();
}

void ZinqProgressBar::progressImageIdUpdated() {
    backgroundSourceImage_.reset();
    backgroundImage_.reset();
    progressSourceImage_.reset();
    progressImage_.reset();
    redraw();
}
