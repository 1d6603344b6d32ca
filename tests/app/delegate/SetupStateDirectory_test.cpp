// The page directory over the table of the pages: each row makes a page of its own class with its identifier,
// showing its pane; a table the pages cannot be made from (a row whose class makes no page, a class that answers
// another identifier, one identifier twice), and an identifier the wizard names that no page has, stop the start
// with the platform's exception and an Error line in the log that name the page.

#include "appshell/AppTestSupport.h"

#include "app/delegate/SetupStateDirectory.h"
#include "app/delegate/SetupWizardControllerDelegate.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "app/state/SetupWizardState.h"
#include "mac/Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The name of the page's own class.
std::string classOf(const wizard::WizardState& page) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(page).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(page).name();
    std::free(name);
    return text;
}

SetupPage plainRow(const std::string& className, const std::string& identifier) {
    return {className, identifier, SetupPagePane(className),
            [](const std::string& pageIdentifier, const std::string& pane) -> std::shared_ptr<SetupWizardState> {
                return std::make_shared<SetupWizardState>(pageIdentifier, pane);
            }};
}

class SetupStateDirectoryTest : public apptest::AppTest {
protected:
    // What stopping the start says: the exception's name and reason, and the log's Error line.
    void expectRefusal(const std::function<void()>& start, const std::string& named) {
        try {
            start();
            ADD_FAILURE() << "the start went on";
        } catch (const mac::Exception& refused) {
            EXPECT_EQ(refused.name(), mac::kInternalInconsistencyException);
            EXPECT_NE(refused.reason().find(named), std::string::npos) << refused.reason();
        }
        EXPECT_TRUE(log_.contains("The set-up pages cannot be made: ")) << log_.text();
        EXPECT_TRUE(log_.contains(named)) << log_.text();
    }
};

TEST_F(SetupStateDirectoryTest, everyRowMakesAPageOfItsOwnClassWithItsIdentifierAndPane) {
    const auto states = SetupStateDirectory(HSResourceLoader::resourceLoader()).statesByIdentifier();
    ASSERT_EQ(SetupPageTable().size(), 31u);
    EXPECT_EQ(states.size(), 31u);
    for (const SetupPage& row : SetupPageTable()) {
        SCOPED_TRACE(row.className);
        ASSERT_TRUE(states.count(row.identifier));
        const auto page = std::dynamic_pointer_cast<HSWizardState>(states.at(row.identifier));
        ASSERT_TRUE(page);
        EXPECT_EQ(classOf(*page), row.className);
        EXPECT_EQ(page->stateIdentifier(), row.identifier);
        EXPECT_EQ(page->zinqViewID(), row.pane);
        EXPECT_EQ(row.pane + "State", row.className);
        EXPECT_EQ(SetupPageWithIdentifier(row.identifier), &row);
    }
    EXPECT_EQ(SetupPageWithIdentifier("PPPOECredentialsPageStateIdentifier"), nullptr);
}

// What the page base's routes and the wizard's first page name is in the directory the delegate makes.
TEST_F(SetupStateDirectoryTest, thePagesTheWizardNamesAreThere) {
    const auto states = SetupStateDirectory(HSResourceLoader::resourceLoader()).statesByIdentifier();
    std::vector<std::string> named = SetupWizardState::routedPages();
    named.push_back(FirstInstructionPageIdentifier());
    for (const std::string& identifier : named)
        EXPECT_TRUE(states.count(identifier)) << identifier;
    SetupWizardControllerDelegate delegate;
    delegate.setResourceLoader(HSResourceLoader::resourceLoader());
    EXPECT_EQ(delegate.registeredStates().size(), 31u);
    EXPECT_FALSE(log_.contains("The set-up pages cannot be made"));
}

TEST_F(SetupStateDirectoryTest, aTableThePagesCannotBeMadeFromStopsTheStart) {
    struct Case {
        const char* name;
        std::vector<SetupPage> table;
        std::string named; // what the refusal names
    };
    SetupPage unregistered = plainRow("RebootModemPageState", "RebootModemPageStateIdentifier");
    unregistered.make = nullptr;
    SetupPage makesNothing = plainRow("RebootModemPageState", "RebootModemPageStateIdentifier");
    makesNothing.make = [](const std::string&, const std::string&) { return std::shared_ptr<SetupWizardState>(); };
    SetupPage misspelt = plainRow("PPPOECredentialsPageState", "PPPOECrendentialsPageStateIdentifier");
    misspelt.make = [](const std::string&, const std::string& pane) -> std::shared_ptr<SetupWizardState> {
        return std::make_shared<SetupWizardState>("PPPOECredentialsPageStateIdentifier", pane);
    };
    const Case cases[] = {
        {"a row whose class is not registered",
         {plainRow("DidezezingPageState", "DidezezingPageStateIdentifier"), unregistered},
         "RebootModemPageStateIdentifier"},
        {"a class that makes no page", {makesNothing}, "RebootModemPageStateIdentifier"},
        {"a class that answers another identifier", {misspelt}, "PPPOECredentialsPageStateIdentifier"},
        {"one identifier twice",
         {plainRow("DidezezingPageState", "DidezezingPageStateIdentifier"),
          plainRow("CancellingPageState", "DidezezingPageStateIdentifier")},
         "DidezezingPageStateIdentifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusal([&c] { SetupStateDirectory(HSResourceLoader::resourceLoader(), c.table); }, c.named);
    }
}

TEST_F(SetupStateDirectoryTest, anIdentifierNoPageHasStopsTheStart) {
    SetupStateDirectory directory(HSResourceLoader::resourceLoader());
    directory.requireStates(SetupWizardState::routedPages());
    EXPECT_FALSE(log_.contains("The set-up pages cannot be made"));
    // The class name's spelling is not the page's identifier.
    expectRefusal([&directory] { directory.requireStates({"PPPOECredentialsPageStateIdentifier"}); },
                  "PPPOECredentialsPageStateIdentifier");
}

} // namespace
