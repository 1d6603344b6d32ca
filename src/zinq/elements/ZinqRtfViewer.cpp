/*
 * Loads a rich-text resource on demand and shows it in a scrolling text view. The text getters and
 * updateView all go through ensureRtfLoaded, which finds the file through the host, reads it,
 * parses it and keeps the result in attributedText_. A failed step leaves attributedText_ unset,
 * so the next request starts again from the name.
 */
#include "zinq/elements/ZinqRtfViewer.h"

#include "mac/SystemLog.h"
#include "mac/appkit/RtfReader.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/util/ZinqFiles.h"
#include "zinq/views/ZinqScrollingTextView.h"

std::optional<ZinqViewClass> ZinqRtfViewer::viewClass() const {
    return ZinqViewClass{"ZinqScrollingTextView", [](mac::Rect frame) { return ZinqScrollingTextView::create(frame); }};
}

// Only the last key is kept: a second failure under the same key stays silent even with another
// message, while the keys A, B, A give three entries.
void ZinqRtfViewer::logOnce(const std::string& key, const std::string& message) {
    if (key == lastLogged_)
        return;
    lastLogged_ = key;
    // The message goes in as an argument, so a percent sign in a file name is not read as a
    // format.
    mac::SystemLog::log("%@", message);
}

bool ZinqRtfViewer::ensureRtfLoaded() {
    if (attributedText_)
        return true;
    const std::string name = stringPropertyWithName(ZinqPropertyName::RtfFile);
    if (name.empty())
        return false;
    if (!zinq::isPlainFileName(name)) {
        logOnce(name, "RtfViewer: the RTF file \"" + name + "\" is not a plain resource name; nothing was loaded.");
        return false;
    }
    // A missing host or an unknown name ends the attempt without a log entry.
    const std::shared_ptr<ZinqHost> host = this->host();
    const std::optional<std::string> location = host ? host->resourceFileWithName(name) : std::nullopt;
    if (!location)
        return false;
    std::string error;
    const std::optional<std::string> data = zinq::readFile(*location, error);
    if (!data) {
        logOnce(*location, "RtfViewer: the RTF file \"" + *location + "\" was not read: " + error);
        return false;
    }
    std::optional<mac::AttributedString> text = mac::attributedStringFromRTF(*data, &error);
    if (!text) {
        logOnce(*location, "RtfViewer: the RTF file \"" + *location + "\" was not loaded: " + error);
        return false;
    }
    attributedText_ = std::move(text);
    return true;
}

std::optional<mac::AttributedString> ZinqRtfViewer::rtfText() {
    ensureRtfLoaded();
    return attributedText_;
}

std::string ZinqRtfViewer::text() {
    ensureRtfLoaded();
    return attributedText_ ? attributedText_->string() : std::string();
}

void ZinqRtfViewer::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::updateView(view);
    auto* textView = dynamic_cast<ZinqScrollingTextView*>(view.get());
    if (!textView)
        return;
    // The scroller stands where the page's text ends: at the left of a right-to-left page.
    textView->setRightToLeft(isRightToLeft());
    // With nothing loaded, the view keeps the text it has.
    if (!ensureRtfLoaded())
        return;
    // Every layout pass comes here; the same text is not laid out again.
    if (!(textView->textView()->attributedString() == *attributedText_))
        textView->setAttributedString(*attributedText_);
}
