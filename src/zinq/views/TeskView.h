#pragma once
// A plain view that shows a whole markup file: for embedding a markup tree in an ordinary view hierarchy. The
// file is loaded with a parser for the host; the root's view, as it is at that moment, becomes the only
// subview and gives the view its frame. A file that does not load, or whose root is a window (a window cannot
// be embedded in a view), gives an empty view with an empty frame.

#include <functional>
#include <memory>
#include <string>

#include "mac/appkit/View.h"

class ZinqElement;
class ZinqHost;

class TeskView : public mac::View {
public:
    // beforeShown, when given, may rearrange the loaded tree before its views are made.
    using TreeChange = std::function<void(const std::shared_ptr<ZinqElement>& root)>;
    static std::shared_ptr<TeskView> teskViewFromZinqFile(const std::string& location,
                                                          const std::shared_ptr<ZinqHost>& host,
                                                          const TreeChange& beforeShown = {});
    explicit TeskView(mac::Rect frame = mac::kZeroRect) : mac::View(frame) {}
    // The root is told its view has been removed.
    ~TeskView() override;

    std::shared_ptr<ZinqElement> rootElement() const { return rootElement_; }

private:
    void showZinqFile(const std::string& location, const std::shared_ptr<ZinqHost>& host,
                      const TreeChange& beforeShown);

    std::shared_ptr<ZinqElement> rootElement_;
};
