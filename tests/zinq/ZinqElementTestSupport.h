#pragma once
// Small element kinds and a fixture for the element-tree tests: a panel that takes any number of children, a
// container that takes one, a space (a character element), rich text that wants character elements, and a
// button view that counts its presses.

#include <climits>
#include <memory>
#include <string>

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/appkit/View.h"
#include "support/RecordingZinqHost.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/properties/ZinqPropertyNames.h"

#include <gtest/gtest.h>

class TestPanel : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Panel"; }
    unsigned maxChildren() const override { return UINT_MAX; }
};

class TestContainer : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Container"; }
    unsigned maxChildren() const override { return 1; }
};

class TestSpace : public ZinqBaseElement {
public:
    std::string elementName() const override { return "Space"; }
    bool isCharacterElement() const override { return true; }
    std::string text() override { return " "; }
};

class TestRichText : public TestPanel {
public:
    std::string elementName() const override { return "RichText"; }
    bool wantsCharacterElementsAsChildren() const override { return true; }
};

class PressCountingView : public mac::View {
public:
    void performClick() override { ++presses; }
    int presses = 0;
};

class ZinqElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
    }
    void TearDown() override { mac::MainLoop::main().reset(); }

    // An element of the kind for the test's host, with an Id when one is given.
    template <typename Kind = TestPanel> std::shared_ptr<Kind> make(const std::string& elementId = {}) {
        auto element = std::make_shared<Kind>();
        element->setHost(host);
        if (!elementId.empty())
            element->setValueForProperty(elementId, ZinqPropertyName::Id);
        return element;
    }

    // Ends the current event: objects kept for it are let go.
    void endEvent() { mac::MainLoop::main().drain(); }

    mac::ScopedClockMode virtualTime{mac::ClockMode::Virtual};
    std::shared_ptr<testsupport::RecordingZinqHost> host = std::make_shared<testsupport::RecordingZinqHost>();
};
