// The reply templates as data files: every method a router can list has its handler and its
// template, every template renders to well-formed XML with every shipped scenario, and the files'
// layout never reaches the wire.

#include "Replies.h"
#include "RouterModel.h"
#include "Scenario.h"
#include "Soap.h"
#include "Template.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace simrouter::test {
namespace {

// A router listing every profile there is.
RouterModel everyProfile() {
    mac::Value state = loadScenario("factory-fresh.plist");
    // Replaces the profiles of the scenario, so soapActions() lists the actions of all of these at
    // once. A new profile has to be added here, or the actions only it brings go unchecked.
    state.set("Profiles", mac::Value::array({"Router", "DSL", "Hotspot", "GuestNetwork", "LEDs", "USB",
                                             "SelfConfiguring", "ParentalControls"}));
    return RouterModel(state);
}

bool implemented(const std::string& key, const std::string& method) {
    // Each probe gets a fresh model, so a method that changes state or restarts the router can't
    // affect the next one. The arguments are empty because only the implemented flag matters, not
    // whether the call succeeds.
    RouterModel model = everyProfile();
    return model.invoke(key, method, mac::Value(mac::Dictionary{})).implemented;
}

TEST(RouterReplies, EveryListedActionHasAHandlerAndATemplate) {
    const std::vector<std::string> actions = everyProfile().soapActions();
    // A lower bound, so that a list that came back empty or badly shortened can't let the loop
    // pass.
    ASSERT_GT(actions.size(), 50u);
    for (const std::string& action : actions) {
        SCOPED_TRACE(action);
        // The action is cut after its last slash, which stays with the namespace:
        // "uri/HNAP1/IsDeviceReady" gives "uri/HNAP1/" for keyOf and "IsDeviceReady" as the
        // method.
        const auto slash = action.rfind('/');
        const auto ns = Namespaces::keyOf(action.substr(0, slash + 1));
        ASSERT_TRUE(ns);
        const std::string method = action.substr(slash + 1);
        EXPECT_NE(replyTemplate(ns->first, method), nullptr);
        EXPECT_TRUE(implemented(ns->first, method));
    }
}

// The reverse of the test above: it finds templates left behind when a handler is renamed or
// removed. Names have the form key/method, as in "HNAP1/IsDeviceReady".
TEST(RouterReplies, EveryTemplateBelongsToAHandler) {
    for (const auto& [name, text] : replyTemplates()) {
        SCOPED_TRACE(name);
        const auto slash = name.find('/');
        ASSERT_NE(slash, std::string::npos);
        EXPECT_TRUE(implemented(name.substr(0, slash), name.substr(slash + 1)));
    }
}

TEST(RouterReplies, EveryTemplateRendersToWellFormedXmlWithEveryShippedScenario) {
    // Stands in for the values a handler would supply, so a template must stay well-formed even
    // when only the router's state fills it.
    const mac::Value noReply = mac::Value(mac::Dictionary{});
    // The folder itself is the list, so a scenario added to it is covered without a change here.
    // Every entry in it must therefore load as a scenario.
    for (const auto& file : std::filesystem::directory_iterator(scenarioFolder())) {
        const mac::Value state = loadScenario(file.path().filename().string());
        for (const auto& [name, text] : replyTemplates()) {
            SCOPED_TRACE(file.path().filename().string() + " " + name);
            std::string error;
            const std::string rendered = renderTemplate(text, {&state, &noReply});
            // The wrapper supplies the single root element XML demands, since a template may
            // render to several siblings or to none.
            EXPECT_TRUE(parseXmlMembers("<Reply>" + rendered + "</Reply>", &error)) << error << "\n" << rendered;
        }
    }
}

TEST(RouterReplies, LineBreaksAndTheirIndentationAreLayoutOnly) {
    struct Case {
        const char* file;
        const char* text;
    } cases[] = {
        {"", ""},
        {"<A>{{a}}</A>\n", "<A>{{a}}</A>"},
        {"<A>\n    <B>{{b}}</B>\n\t<C/>\n</A>\n", "<A><B>{{b}}</B><C/></A>"},
        {"<A>\r\n  {{#x}}<I>{{.}}</I>{{/x}}\r\n</A>", "<A>{{#x}}<I>{{.}}</I>{{/x}}</A>"},
        {"<A>x y</A>\n\n\n<B> z</B>", "<A>x y</A><B> z</B>"}, // spaces inside a line stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(joinTemplateLines(c.file), c.text);
    }
}

} // namespace
} // namespace simrouter::test
