// The grid view: the helper's background first, then the border lines over it in list order.

#include "zinq/views/ZinqGridView.h"

#include "mac/appkit/RecordingGraphicsContext.h"
#include "zinq/views/ZinqViewHelper.h"

#include <gtest/gtest.h>

namespace {

using Kind = mac::RecordingGraphicsContext::Operation::Kind;

// Display records one fill for the helper's background and then one stroke per border, so the
// sequence of operation kinds proves that the lines lie on top.
TEST(ZinqGridView, DrawsTheHelperThenTheBorders) {
    const mac::Color red = mac::Color::colorWithCalibratedRed(1, 0, 0);
    const mac::Color blue = mac::Color::colorWithCalibratedRed(0, 0, 1);
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<GridBorder>> borders;
        std::vector<Kind> kinds;
    } cases[] = {
        {"no borders: only the background", {}, {Kind::Fill}},
        {"borders over the background",
         {GridBorder::gridBorderFrom({9.5f, 0}, {9.5f, 30}, red),
          GridBorder::gridBorderFrom({0, 0.5f}, {40, 0.5f}, blue)},
         {Kind::Fill, Kind::Stroke, Kind::Stroke}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = std::make_shared<ZinqGridView>(mac::Rect::make(0, 0, 40, 30));
        // Without a background colour the helper would have nothing to fill, and the stroke
        // positions checked below would shift by one.
        view->viewHelper()->setBackgroundColor(mac::Color::whiteColor());
        view->setBorders(c.borders);
        mac::RecordingGraphicsContext context;
        mac::ScopedGraphicsContext current(context);
        view->display();
        std::vector<Kind> kinds;
        for (const auto& operation : context.operations())
            kinds.push_back(operation.kind);
        EXPECT_EQ(kinds, c.kinds);
        for (std::size_t i = 0; i < c.borders.size(); ++i) {
            // Operation 0 is the background, so border i is operation i + 1. If a stroke is
            // missing, at() throws instead of reading past the end.
            const auto& stroke = context.operations().at(i + 1);
            EXPECT_EQ(stroke.color, c.borders[i]->color());
            EXPECT_EQ(stroke.path, c.borders[i]->path());
            EXPECT_EQ(stroke.path.lineWidth(), 1.0f);
        }
    }
}

} // namespace
