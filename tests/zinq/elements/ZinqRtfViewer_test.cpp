// The RTF viewer headless: it asks for no room, takes what its fill properties give it and scrolls its text;
// the file is loaded once (a later RtfFile keeps the first text), a missing one is tried again at the next
// request, and a name that is not a plain resource name, a file outside the root or data that is not RTF
// loads nothing and is logged.

#include "zinq/elements/ZinqRtfViewer.h"

#include "mac/SystemLog.h"
#include "mac/appkit/Window.h"
#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/ZinqScrollingTextView.h"

#include <gtest/gtest.h>

namespace {

using markuptest::MarkupTest;

std::string rtfLines(const std::string& word, int count) {
    std::string rtf = R"({\rtf1\ansi{\fonttbl\f0 Helvetica;}\f0\fs16 )";
    for (int i = 0; i < count; ++i)
        rtf += word + " " + std::to_string(i) + "\\par ";
    return rtf + "}";
}

class ZinqRtfViewerTest : public MarkupTest {
protected:
    std::shared_ptr<ZinqRtfViewer> viewerIn(const std::shared_ptr<ZinqElement>& root) {
        return std::dynamic_pointer_cast<ZinqRtfViewer>(root ? root->findElementWithId("viewer") : nullptr);
    }
    std::shared_ptr<ZinqRtfViewer> loadViewer(const std::string& rtfFile) {
        root_ = load(file("Page.zinq", R"(<VerticalPanel MinWidth="200" MinHeight="100"><RtfViewer Id="viewer" )"
                                       R"(FillHorizontal="true" FillVertical="true" RtfFile=")" +
                                           rtfFile + R"("/></VerticalPanel>)"));
        host->setRoot(root_);
        return viewerIn(root_);
    }
    std::string systemLog() const { return root.readFile(mac::SystemLog::logFileMacPath()); }

    std::shared_ptr<ZinqElement> root_;
};

TEST_F(ZinqRtfViewerTest, TheViewerTakesItsParentsRoomAndScrollsItsTextVertically) {
    file("Licence.rtf", rtfLines("Clause", 40));
    const std::shared_ptr<ZinqRtfViewer> viewer = loadViewer("Licence.rtf");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->desiredContentSizeWithMax({500, 500}), (mac::Size{0, 0}));
    root_->updateLayoutAll();
    EXPECT_EQ(viewer->elementRect(), mac::Rect::make(0, 0, 200, 100));

    auto view = std::dynamic_pointer_cast<ZinqScrollingTextView>(viewer->contentView());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->hasVerticalScroller());
    EXPECT_TRUE(view->textView()->acceptsFirstResponder()) << "selectable: it takes the focus for its keys";
    const std::shared_ptr<mac::AttributedTextView> text = view->textView();
    EXPECT_EQ(text->string().substr(0, 9), "Clause 0\n");
    EXPECT_EQ(view->borderType(), mac::BorderType::BezelBorder);
    // 40 lines of 10 points, the empty line after the last paragraph mark and the insets; the width of the room
    // less the bezel and the scroller. 98 points show.
    EXPECT_EQ(text->frame().size, (mac::Size{183, 414}));
    EXPECT_EQ(view->contentView()->scrollPoint().y, 316) << "the top of the text shows";

    auto window = mac::Window::create(mac::Rect::make(0, 0, 200, 100), mac::kTitledWindowMask);
    window->contentView()->addSubview(root_->view());
    window->sendEvent(mac::Event::scrollWheelEvent({50, 50}, 0, -3, false, window->windowNumber()));
    EXPECT_EQ(view->contentView()->scrollPoint().y, 286) << "three lines down";

    // A layout pass with the same text keeps the place.
    root_->updateLayoutAll();
    EXPECT_EQ(view->contentView()->scrollPoint().y, 286);
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(ZinqRtfViewerTest, TheFirstLoadedTextStaysWhenRtfFileChanges) {
    file("First.rtf", rtfLines("First", 2));
    file("Second.rtf", rtfLines("Second", 2));
    const std::shared_ptr<ZinqRtfViewer> viewer = loadViewer("First.rtf");
    ASSERT_TRUE(viewer);
    root_->updateLayoutAll();
    EXPECT_EQ(viewer->text(), "First 0\nFirst 1\n");
    viewer->setValueForProperty("Second.rtf", ZinqPropertyName::RtfFile);
    root_->updateLayoutAll();
    EXPECT_EQ(viewer->text(), "First 0\nFirst 1\n");
    auto view = std::dynamic_pointer_cast<ZinqScrollingTextView>(viewer->contentView());
    EXPECT_EQ(view->textView()->string(), "First 0\nFirst 1\n");
}

TEST_F(ZinqRtfViewerTest, AFileNotThereYetIsTriedAgainAtTheNextRequest) {
    const std::shared_ptr<ZinqRtfViewer> viewer = loadViewer("Later.rtf");
    ASSERT_TRUE(viewer);
    root_->updateLayoutAll();
    EXPECT_FALSE(viewer->rtfAttributedText());
    EXPECT_EQ(viewer->text(), "");
    auto view = std::dynamic_pointer_cast<ZinqScrollingTextView>(viewer->contentView());
    EXPECT_TRUE(view->textView()->attributedString().isEmpty());

    file("Later.rtf", rtfLines("Later", 1));
    root_->updateLayoutAll();
    EXPECT_EQ(view->textView()->string(), "Later 0\n");
}

TEST_F(ZinqRtfViewerTest, NamesAndFilesThatMustNotLoadLeaveTheViewerEmptyAndAreLogged) {
    root.writeFile("/private/tmp/zinq/NotRtf.rtf", "Just words.");
    const struct {
        const char* what;
        std::string rtfFile;
        std::string location; // what the host answers for the name; none when empty
        bool hostAsked;
        std::string logged;
    } cases[] = {
        {"a name with a slash", "sub/Licence.rtf", "/private/tmp/zinq/NotRtf.rtf", false,
         "the RTF file \"sub/Licence.rtf\" is not a plain resource name"},
        {"a name with two dots", "..", "/private/tmp/zinq/NotRtf.rtf", false, "the RTF file \"..\" is not a plain"},
        {"a file outside the platform root", "Outside.rtf", "/../../etc/passwd", true,
         "the RTF file \"/../../etc/passwd\" was not read"},
        {"a file URL outside the platform root", "OutsideUrl.rtf", "file:///../../etc/passwd", true,
         "the RTF file \"file:///../../etc/passwd\" was not read"},
        {"data that is not RTF", "NotRtf.rtf", "/private/tmp/zinq/NotRtf.rtf", true,
         "it does not begin with \"{\\rtf\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->resourceFiles[c.rtfFile] = c.location;
        host->clear();
        const std::shared_ptr<ZinqRtfViewer> viewer = loadViewer(c.rtfFile);
        ASSERT_TRUE(viewer);
        root_->updateLayoutAll();
        root_->updateLayoutAll();
        EXPECT_FALSE(viewer->rtfAttributedText());
        EXPECT_EQ(host->count("resourceFileWithName") > 0, c.hostAsked);
        const std::string log = systemLog();
        const std::size_t at = log.find(c.logged);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(c.logged, at + 1), std::string::npos) << "logged once: " << log;
    }
}

} // namespace
