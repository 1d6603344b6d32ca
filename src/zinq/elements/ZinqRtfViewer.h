#pragma once
// Shows a rich-text (RTF) resource file, named by RtfFile and found through the host, in a scrolling read-only
// text view. The file is read the first time its text is asked for; until it loads (no name, a name the host
// does not know, a file that cannot be read or is not RTF) the viewer is empty and tries again at the next
// request, and once it has loaded, a new RtfFile does not replace it. A name that is not a plain resource name
// (a "/" or "..") is never asked for. The viewer asks for no room of its own: its fill properties and minimum
// sizes give it its size. Its scroller stands at the right, or at the left when the element lays out right to left.

#include <optional>
#include <string>

#include "mac/appkit/AttributedString.h"
#include "zinq/element/ZinqBaseElement.h"

class ZinqRtfViewer : public ZinqBaseElement {
public:
    std::string elementName() const override { return "RtfViewer"; }
    std::optional<ZinqViewClass> viewClass() const override;
    mac::Size desiredContentSizeWithMax(mac::Size) override { return {}; }

    // Loads the file when no text is loaded yet; answers whether text is loaded.
    bool ensureRtfLoaded();
    // The loaded text, after trying to load it; none when there is none.
    std::optional<mac::AttributedString> rtfText();
    // Its plain text; empty when there is none.
    std::string text() override;
    // The view shows the loaded text.
    void updateView(const std::shared_ptr<mac::View>& view) override;

private:
    // Logs a refusal or failure once for each name it concerns (the viewer tries again at every layout).
    void logOnce(const std::string& key, const std::string& message);

    std::optional<mac::AttributedString> attributedText_;
    std::string lastLogged_;
};
