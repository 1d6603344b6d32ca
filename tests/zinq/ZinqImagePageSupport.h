#pragma once
// A fixture for pages with image elements: pictures written as PNG files beside the markup and named to the
// host, the page shown in a TeskView inside a window (image frames are made for a window), and the layout
// requests the page makes served on the main loop.

#include <memory>
#include <string>

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/appkit/Window.h"
#include "zinq/ZinqImageTestSupport.h"
#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/views/TeskView.h"

namespace imagetest {

class ImagePageTest : public markuptest::MarkupTest {
protected:
    void TearDown() override {
        host->setRoot(nullptr);
        view.reset();
        window.reset();
        markuptest::MarkupTest::TearDown();
    }

    // A PNG under the root that the host knows by name; answers its Mac path.
    std::string picture(const std::string& name, int width, int height, const Painter& paint) {
        const std::string path = "/private/tmp/zinq/" + name;
        writePng(root.host(path), width, height, paint);
        host->images[name] = path;
        return path;
    }

    // The markup shown in a window; the host lays out its root when asked.
    std::shared_ptr<ZinqBaseElement> show(const std::string& markup) {
        view = TeskView::teskViewFromZinqFile(file("page.zinq", markup), host);
        EXPECT_TRUE(view && view->rootElement());
        if (!view || !view->rootElement())
            return nullptr;
        host->setRoot(view->rootElement());
        // Layouts asked for while the view was made (before the host knew the root) run now.
        mac::MainLoop::main().drain();
        view->rootElement()->updateLayoutAll();
        window = mac::Window::create(view->frame(), 0);
        window->contentView()->addSubview(view);
        view->rootElement()->startAnimatingAll();
        return std::dynamic_pointer_cast<ZinqBaseElement>(view->rootElement());
    }

    template <typename Kind> std::shared_ptr<Kind> element(const std::string& elementId) {
        return std::dynamic_pointer_cast<Kind>(view->rootElement()->findElementWithId(elementId));
    }

    // Moves virtual time on and lets the main loop serve what came due.
    void advance(std::uint64_t ms) {
        mac::Clock::advance(ms);
        mac::MainLoop::main().drain();
    }

    std::shared_ptr<TeskView> view;
    std::shared_ptr<mac::Window> window;
};

} // namespace imagetest
