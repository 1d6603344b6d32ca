#pragma once
// Leaves of a fixed size for the panel and grid tests, and a fixture that measures a panel and places it in a
// frame of the test's choosing (the measured size when none), as its parent would.

#include <cfloat>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/ZinqElementTestSupport.h"

namespace paneltest {

using Properties = std::map<std::string, std::string>;

// Wants a fixed size and records the room each measurement offers it.
class Leaf : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Leaf"; }
    mac::Size desiredContentSizeWithMax(mac::Size max) override {
        offered.push_back(max);
        return wanted;
    }
    mac::Size wanted;
    std::vector<mac::Size> offered;
};

struct LeafSpec {
    LeafSpec(mac::Size size, Properties properties = {}) : size(size), properties(std::move(properties)) {}
    mac::Size size;
    Properties properties;
};

class PanelTest : public ZinqElementTest {
protected:
    static void set(const std::shared_ptr<ZinqBaseElement>& element, const Properties& properties) {
        for (const auto& [name, value] : properties)
            element->setValueForProperty(value, name);
    }
    std::shared_ptr<Leaf> leaf(const LeafSpec& spec) {
        auto element = make<Leaf>();
        element->wanted = spec.size;
        set(element, spec.properties);
        return element;
    }
    // Adds leaves to the parent and answers them.
    std::vector<std::shared_ptr<Leaf>> addLeaves(const std::shared_ptr<ZinqBaseElement>& parent,
                                                 const std::vector<LeafSpec>& specs) {
        std::vector<std::shared_ptr<Leaf>> leaves;
        for (const LeafSpec& spec : specs) {
            leaves.push_back(leaf(spec));
            EXPECT_EQ(parent->addChild(leaves.back()), kZinqChildAdded);
        }
        return leaves;
    }
    // Measures the element with all the room it wants, places it at the frame (its measured size at the origin
    // when none) and arranges its subtree; answers the measured element size.
    static mac::Size layOut(const std::shared_ptr<ZinqBaseElement>& element, std::optional<mac::Rect> frame = {},
                            mac::Size max = {FLT_MAX, FLT_MAX}) {
        element->updateElementSizeWithMax(max);
        const mac::Size measured = element->elementSize();
        element->setElementFrame(frame.value_or(mac::Rect{{}, measured}));
        element->updateChildLayout();
        return measured;
    }

    // The element rects of the leaves that are not collapsed.
    static std::vector<mac::Rect> rectsOfShown(const std::vector<std::shared_ptr<Leaf>>& leaves) {
        std::vector<mac::Rect> rects;
        for (const auto& leaf : leaves) {
            if (!leaf->isCollapsed())
                rects.push_back(leaf->elementRect());
        }
        return rects;
    }

    ZinqAssertionRecorder assertions;
};

} // namespace paneltest
