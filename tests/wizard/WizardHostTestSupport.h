#pragma once
// Shared pieces of the window hosts' tests: the toolkit started with its own kinds, markup files written into
// the platform root, and a wizard frame with its content, buttons and popup layer.

#include <memory>
#include <string>

#include "mac/Bundle.h"
#include "support/RecordingZinqHost.h"
#include "wizard/WizardTestSupport.h"
#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/elements/ZinqStackingPanels.h"
#include "zinq/parser/ZinqElementClass.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

namespace wizardtest {

// A frame as the wizard's: the content area and button row in the main layer, the popup layer above.
inline const char* const kWizardFrameMarkup = R"(<?xml version="1.0" encoding="utf-8"?>
<Window Title="Frame" BackgroundColor="#e8e8e8">
  <OverlapPanel>
    <VerticalPanel Id="MainLayer" InnerPaddingLeft="10" InnerPaddingRight="10" InnerPaddingTop="10"
                   InnerPaddingBottom="10" PaddingBetweenChildren="8">
      <OverlapPanel Id="DialogContent" MinWidth="400" MinHeight="240"/>
      <HorizontalPanel Id="DialogButtons" HorizontalAlignment="Right" PaddingBetweenChildren="8"/>
    </VerticalPanel>
    <OverlapPanel Id="PopupLayer" Collapsed="true" FillHorizontal="true" FillVertical="true"
                  BackgroundColor="#808080">
      <OverlapPanel Id="PopupContainer"/>
    </OverlapPanel>
  </OverlapPanel>
</Window>
)";

// Three panes and two buttons.
inline const char* const kWizardContentMarkup = R"(<?xml version="1.0" encoding="utf-8"?>
<TeskWizard Title="Test wizard" CanClose="true">
  <VerticalPanel Id="PaneOne" BackgroundColor="#d0e0ff"><Text Text="First page" FontSize="20"/></VerticalPanel>
  <Button Id="BackButton" KnownButton="Back" MinWidth="80" MinHeight="24" BackgroundColor="#a0a0a0"/>
  <VerticalPanel Id="PaneTwo" BackgroundColor="#ffe0d0"><Text Text="Second page" FontSize="20"/></VerticalPanel>
  <VerticalPanel Id="PaneThree" BackgroundColor="#e0ffd0"><Text Text="Third page" FontSize="20"/></VerticalPanel>
  <Button Id="NextButton" KnownButton="Next" MinWidth="80" MinHeight="24" BackgroundColor="#606060"/>
</TeskWizard>
)";

class WizardHostTest : public MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        ZinqInitialize();
        resources = mac::Bundle::main()->resourcePath();
    }
    void TearDown() override {
        ZinqTerminate();
        MainLoopTest::TearDown();
    }

    // Writes a file among the bundle's resources and answers its Mac path.
    std::string resource(const std::string& name, const std::string& contents) {
        const std::string path = resources + "/" + name;
        root_.writeFile(path, contents);
        host->resourceFiles[name] = path;
        return path;
    }

    std::string resources;
    ZinqAssertionRecorder assertions;
    std::shared_ptr<testsupport::RecordingZinqHost> host = std::make_shared<testsupport::RecordingZinqHost>();
};

} // namespace wizardtest
