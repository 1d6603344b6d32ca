/*
 * Holds an optional picture and keeps the element's view showing the same one. The picture reaches
 * the view by two paths: when the view is initialized, and whenever a different picture is set
 * while a view exists. Measuring reads the picture directly, so it needs no view.
 */
#include "zinq/elements/ZinqBackgroundImage.h"

#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/views/JovBackgroundImageView.h"

std::shared_ptr<ZinqDefaults> ZinqBackgroundImage::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults = ZinqDefaults::defaultsWithValuesAndKeys({
        {"true", ZinqPropertyName::FillHorizontal},
        {"true", ZinqPropertyName::FillVertical},
    });
    defaults->addBaseDefaults(ZinqBaseElement::elementDefaults());
    return defaults;
}

std::optional<ZinqViewClass> ZinqBackgroundImage::viewClass() const {
    return ZinqViewClass{"JovBackgroundImageView",
                         [](mac::Rect frame) { return std::make_shared<JovBackgroundImageView>(frame); }};
}

void ZinqBackgroundImage::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::initializeView(view);
    if (auto* imageView = dynamic_cast<JovBackgroundImageView*>(view.get()))
        imageView->setImage(image_);
}

void ZinqBackgroundImage::setImage(std::optional<mac::Image> image) {
    if (image == image_)
        return;
    image_ = std::move(image);
    // Without a view the cast gives null and the picture just waits in the element for
    // initializeView.
    if (auto* view = dynamic_cast<JovBackgroundImageView*>(outerContentView().get()))
        view->setImage(image_);
}

mac::Size ZinqBackgroundImage::desiredContentSizeWithMax(mac::Size) {
    return image_ ? image_->size() : mac::Size{};
}

void ZinqBackgroundImage::releaseCachedObjects() {
    // Going through setImage makes the view let go of the picture too. The desired size is zero
    // from here on, hence the update asked for next.
    setImage(std::nullopt);
    if (const std::shared_ptr<ZinqHost> host = this->host())
        host->scheduleUpdate();
}
