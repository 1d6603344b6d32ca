/*
 * Loads, transforms and shows a PNG named by an image id. Measurement and view updates both go
 * through ensureImageLoaded, which parses the id, asks the host for a location, reads and mirrors
 * the file, and wraps the result with its frames, tint, script and timing. The finished object
 * sits in animatedImage_, and dropping that pointer is what leads to a reload. Overrides in the id
 * are written to the element as property values, so parsing has to come before the other image
 * properties are read.
 */
#include "zinq/elements/ZinqImage.h"

#include <array>

#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/util/ZinqFiles.h"
#include "zinq/views/ZinqAnimatedImage.h"
#include "zinq/views/ZinqImageView.h"

namespace {

// Opacity and the stretch modes are absent because updateView passes them straight to the view,
// which needs no reload of the picture.
constexpr std::array kImageProperties = {
    ZinqPropertyName::ImageId,
    ZinqPropertyName::TintColor,
    ZinqPropertyName::FlipHorizontal,
    ZinqPropertyName::FlipVertical,
    ZinqPropertyName::AnimationFrames,
    ZinqPropertyName::AnimationScript,
    ZinqPropertyName::MillisecondsPerFrame,
    ZinqPropertyName::MillisecondsBeforeRepeat,
};

constexpr std::string_view kFilePrefix = "file:";

} // namespace

std::shared_ptr<ZinqDefaults> ZinqImage::elementDefaults() {
    // 128 of 255 draws a disabled image at about half strength; opacity() does the division.
    std::shared_ptr<ZinqDefaults> defaults =
        ZinqDefaults::defaultsWithValuesAndKeys({{"128", ZinqPropertyName::DisabledOpacity}});
    defaults->addBaseDefaults(ZinqBaseElement::elementDefaults());
    return defaults;
}

std::optional<std::string> ZinqImage::locationOfImageId(ZinqHost& host, const std::string& imageId) {
    const bool isFile = imageId.starts_with(kFilePrefix);
    return host.imageByName(isFile ? imageId.substr(kFilePrefix.size()) : imageId, isFile);
}

bool ZinqImage::isImageProperty(std::string_view name) {
    for (std::string_view property : kImageProperties) {
        if (property == name)
            return true;
    }
    return false;
}

std::optional<ZinqViewClass> ZinqImage::viewClass() const {
    return ZinqViewClass{"ZinqImageView", [](mac::Rect frame) { return std::make_shared<ZinqImageView>(frame); }};
}

std::shared_ptr<ZinqImageView> ZinqImage::imageView() const {
    return std::dynamic_pointer_cast<ZinqImageView>(outerContentView());
}

// The picture counts as loaded, so ensureImageLoaded does not consult ImageId until animatedImage_
// is dropped.
void ZinqImage::setImage(const mac::Image& image) {
    setAnimatedImage(ZinqAnimatedImage::animatedImageWithImage(image, 1));
}

// Without a view the image is only stored, and updateView hands it over later. Null makes the next
// ensureImageLoaded load from ImageId.
void ZinqImage::setAnimatedImage(std::shared_ptr<ZinqAnimatedImage> image) {
    animatedImage_ = std::move(image);
    if (const std::shared_ptr<ZinqImageView> view = imageView())
        view->setAnimatedImage(animatedImage_);
}

// The maximum is ignored, and an image that cannot be loaded measures zero by zero.
mac::Size ZinqImage::desiredContentSizeWithMax(mac::Size) {
    return ensureImageLoaded() ? animatedImage_->frameSize() : mac::Size{};
}

void ZinqImage::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::updateView(view);
    // After a failed load the view is left with the picture, opacity and stretch modes it had.
    if (!ensureImageLoaded())
        return;
    const std::shared_ptr<ZinqImageView> imageView = std::dynamic_pointer_cast<ZinqImageView>(view);
    if (!imageView)
        return;
    imageView->setAnimatedImage(animatedImage_);
    imageView->setOpacity(opacity());
    imageView->setStretchModeHorizontal(intValueForProperty(ZinqPropertyName::HorizontalStretchMode),
                                        intValueForProperty(ZinqPropertyName::VerticalStretchMode));
    // animating_ carries over a request that came before the view existed.
    imageView->setAnimationRunning(animating_);
}

bool ZinqImage::handlePropertyChanged(std::string_view name) {
    // Overrides of an image id are part of loading: they ask for no layout of their own.
    if (parsingImageId_)
        return true;
    const bool handled = ZinqBaseElement::handlePropertyChanged(name);
    // The view is not told here; it gets the new image from the next updateView.
    if (isImageProperty(name))
        animatedImage_.reset();
    return handled;
}

void ZinqImage::releaseCachedObjects() {
    animatedImage_.reset();
    // The view was handed the same image, so it is cleared too. The update requested below lets
    // updateView load the picture again.
    if (const std::shared_ptr<ZinqImageView> view = imageView())
        view->setAnimatedImage(nullptr);
    if (const std::shared_ptr<ZinqHost> owner = host())
        owner->scheduleUpdate();
}

void ZinqImage::setAnimationRunning(bool running) {
    animating_ = running;
    if (const std::shared_ptr<ZinqImageView> view = imageView())
        view->setAnimationRunning(running);
}

// A value of 255 gives 1.0 and 128 gives about 0.5. When disabled, DisabledOpacity replaces
// Opacity; the two are not multiplied.
float ZinqImage::opacity() {
    const int value =
        intValueForProperty(isTrueDisabled() ? ZinqPropertyName::DisabledOpacity : ZinqPropertyName::Opacity);
    return static_cast<float>(value) / 255.0f;
}

// Scans the id once from left to right, with "at" as the read position. For
// "arrow.png?FlipHorizontal=true,AnimationFrames=4" the base is "arrow.png", the first pass sets
// FlipHorizontal to "true" and stops on the comma, and the second sets AnimationFrames to "4" and
// reaches the end.
std::optional<std::string> ZinqImage::parseImageId() {
    const std::optional<ZinqPropertyValue> value = propertyWithName(ZinqPropertyName::ImageId, false);
    if (!value)
        return std::nullopt;
    const std::string id = value->description();
    const std::size_t n = id.size();
    // The base id runs up to the first "?"; an id that begins with "?" is its own base (its overrides still
    // apply).
    const std::size_t question = id.find('?');
    const std::string base = question == std::string::npos || question == 0 ? id : id.substr(0, question);
    std::size_t at = question == std::string::npos ? n : (question == 0 ? 0 : question);

    // While this is set, handlePropertyChanged returns at once for the values written below. The
    // loop is left by break, never by return, so that the flag is cleared afterwards.
    parsingImageId_ = true;
    for (char separator = '?'; at < n; separator = ',') {
        // The first pass steps over the "?", later ones over the "," on which the previous item
        // ended.
        if (id[at] == separator)
            ++at;
        if (at >= n)
            break;
        const std::size_t equals = id.find('=', at);
        if (equals == at) {
            // An item without a key: skipped up to the next ",", so the scan goes on past it.
            const std::size_t comma = id.find(',', at);
            at = comma == std::string::npos ? n : comma;
            continue;
        }
        const std::string key = id.substr(at, equals == std::string::npos ? std::string::npos : equals - at);
        // With no "=" in the rest of the id there is no further value to read.
        if (equals == std::string::npos) {
            at = n;
            break;
        }
        at = equals + 1;
        const std::size_t comma = id.find(',', at);
        const std::size_t end = comma == std::string::npos ? n : comma;
        // An empty value, as in "TintColor=,FlipVertical=true", sets nothing; the next pass steps
        // over the comma.
        if (end == at)
            continue;
        const std::string text = id.substr(at, end - at);
        at = end;
        // The lookup leaves out the global default, so a global default does not block an
        // override.
        if (propertyWithName(key, false))
            continue;
        // A tint names a binding whose value is the colour.
        setValueForProperty(key == ZinqPropertyName::TintColor ? "~" + text : text, key);
    }
    parsingImageId_ = false;
    return base;
}

std::optional<mac::Image> ZinqImage::createBaseImage() {
    const std::optional<std::string> base = parseImageId();
    const std::shared_ptr<ZinqHost> owner = host();
    if (!base || !owner)
        return std::nullopt;
    const std::optional<std::string> location = locationOfImageId(*owner, *base);
    if (!location)
        return std::nullopt;
    return createImageFromURL(*location);
}

std::optional<mac::Image> ZinqImage::createImageFromURL(const std::string& location) {
    // The comparison is case-sensitive: a location ending in ".PNG" gives no image.
    if (!zinq::macPathOf(location).ends_with(".png"))
        return std::nullopt;
    const std::optional<std::filesystem::path> path = zinq::hostPathOf(location);
    if (!path)
        return std::nullopt;
    const std::optional<mac::Image> image = mac::Image::imageWithContentsOfFile(*path);
    if (!image)
        return std::nullopt;
    return copyTransformedImage(*image);
}

mac::Image ZinqImage::copyTransformedImage(const mac::Image& image) {
    const bool horizontal = boolValueForProperty(ZinqPropertyName::FlipHorizontal);
    const bool vertical = boolValueForProperty(ZinqPropertyName::FlipVertical);
    if (!horizontal && !vertical)
        return image;
    // The mirrors (-1, 0, 0, 1, width, 0) and (1, 0, 0, -1, 0, height), concatenated when both apply.
    const mac::AffineTransform transform{horizontal ? -1.0 : 1.0,
                                         0,
                                         0,
                                         vertical ? -1.0 : 1.0,
                                         horizontal ? image.size().width : 0.0,
                                         vertical ? image.size().height : 0.0};
    return image.transformedCopy(transform).value_or(image);
}

bool ZinqImage::ensureImageLoaded() {
    if (animatedImage_)
        return true;
    // This comes before the reads below because it applies the id's overrides: with
    // "?AnimationFrames=4" the frame count is 4 only after parsing.
    const std::optional<mac::Image> base = createBaseImage();
    const int frames = intValueForProperty(ZinqPropertyName::AnimationFrames);
    const std::optional<ZinqPropertyValue> tint = propertyWithName(ZinqPropertyName::TintColor, false);
    const std::optional<ZinqPropertyValue> script = propertyWithName(ZinqPropertyName::AnimationScript, false);
    const int perFrame = intValueForProperty(ZinqPropertyName::MillisecondsPerFrame);
    const int beforeRepeat = intValueForProperty(ZinqPropertyName::MillisecondsBeforeRepeat);
    // Nothing is stored on failure, so the next call tries the whole load again.
    if (!base)
        return false;
    animatedImage_ = ZinqAnimatedImage::animatedImageWithImage(*base, frames);
    // The tint may come from a binding, whose value need not be a colour.
    if (tint && tint->isColor())
        animatedImage_->setTintColor(tint->color());
    if (script && script->animationScript() && script->animationScript()->numberOfSteps() >= 1)
        animatedImage_->setScript(script->animationScript());
    // A pause of zero or less falls back to the frame time: 100 and 0 give 100 and 100.
    animatedImage_->setDefaultMsPerFrame(perFrame, beforeRepeat <= 0 ? perFrame : beforeRepeat);
    return true;
}
