// The application's base bindings after a reset, over worlds of different systems, languages and
// set-up keys.

#include "appshell/AppTestSupport.h"

#include "app/bindings/SetupBindings.h"
#include "services/RedirectURLs.h"

namespace {

// An absent binding reads as "(none)", so a test can tell it from one that is set to empty text,
// as ModelName is below.
std::string bindingValue(const wizard::Bindings& bindings, const std::string& name) {
    return bindings.valueForBinding(name).value_or("(none)");
}

// One system version and the binding texts expected for it. The flags are compared as text,
// because a flag may also be missing, which "true" or "false" could not express.
struct SystemCase {
    const char* name;
    const char* version;
    const char* mac104;
    const char* mac105;
    const char* mac106;
    const char* operatingSystem;
};

class SetupBindingsSystemTest : public apptest::AppTest, public ::testing::WithParamInterface<SystemCase> {
protected:
    // The world must be complete before AppTest is constructed, so the parameter is read in the
    // initialiser. That works because GetParam is static and needs no finished fixture.
    SetupBindingsSystemTest()
        : AppTest(apptest::worldWith([](mac::Value& host) { host.set("OSVersion", GetParam().version); })) {}
};

TEST_P(SetupBindingsSystemTest, describeTheSystem) {
    SetupBindings bindings;
    bindings.resetWithResourceLoader(*HSResourceLoader::resourceLoader());
    EXPECT_EQ(bindingValue(bindings, "IsMac104"), GetParam().mac104);
    EXPECT_EQ(bindingValue(bindings, "IsMac105"), GetParam().mac105);
    EXPECT_EQ(bindingValue(bindings, "IsMac106"), GetParam().mac106);
    EXPECT_EQ(bindingValue(bindings, "OperatingSystem"), GetParam().operatingSystem);
}

// The 10.7 case shows two rules: IsMac106 stays true on a later system, and a version without a
// third number is written with 0, "10.7" giving "OSX 10.7.0". For 10.3.9 the three flags are not
// set at all, rather than set to "false". The first field becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Systems, SetupBindingsSystemTest,
                         ::testing::Values(SystemCase{"lion", "10.7", "false", "false", "true", "OSX 10.7.0"},
                                           SystemCase{"snow_leopard", "10.6.8", "false", "false", "true", "OSX 10.6.8"},
                                           SystemCase{"leopard", "10.5.8", "false", "true", "false", "OSX 10.5.8"},
                                           SystemCase{"tiger", "10.4.11", "true", "false", "false", "OSX 10.4.11"},
                                           SystemCase{"cheetah", "10.3.9", "(none)", "(none)", "(none)", "OSX 10.3.9"}),
                         [](const auto& info) { return std::string(info.param.name); });

class SetupBindingsTest : public apptest::AppTest {};

// These texts hold for AppTest's default world. The Hebrew fixture further down changes only the
// languages and gets another layout direction and Cancel text.
TEST_F(SetupBindingsTest, setUpValuesReplaceTheBaseOnes) {
    SetupBindings bindings;
    bindings.resetWithResourceLoader(*HSResourceLoader::resourceLoader());
    EXPECT_EQ(bindingValue(bindings, "NextButtonEnabled"), "false");
    EXPECT_EQ(bindingValue(bindings, "BackButtonEnabled"), "false");
    EXPECT_EQ(bindingValue(bindings, "NextButtonVisible"), "true");
    EXPECT_EQ(bindingValue(bindings, "NextButtonText"), "Next");
    EXPECT_EQ(bindingValue(bindings, "BackButtonText"), "Back");
    EXPECT_EQ(bindingValue(bindings, "CancelButtonText"), "Cancel");
    EXPECT_EQ(bindingValue(bindings, "EulaFile"), "EULA.RTF");
    EXPECT_EQ(bindingValue(bindings, "ScreenWidth"), "1440");
    EXPECT_EQ(bindingValue(bindings, "ScreenHeight"), "900");
    EXPECT_EQ(bindingValue(bindings, "Flavor"), "kqm");
    EXPECT_EQ(bindingValue(bindings, "Mode"), "Rurarud");
    EXPECT_EQ(bindingValue(bindings, "layout_direction"), "LeftToRight");
    EXPECT_EQ(bindingValue(bindings, "IsRunningFromCD"), "false");
    EXPECT_EQ(bindingValue(bindings, "CustomerSupportPhone"), HSBindings::kCustomerSupportPhone);
}

// The model name is expected to be set but empty, not absent. The URL is compared with what
// GetSupportURL answers for no model, so the test follows that function instead of repeating its
// text.
TEST_F(SetupBindingsTest, withoutAModelNameTheSupportUrlHasNoModelPath) {
    SetupBindings bindings;
    bindings.resetWithResourceLoader(*HSResourceLoader::resourceLoader());
    EXPECT_EQ(bindingValue(bindings, "ModelName"), "");
    EXPECT_EQ(bindingValue(bindings, "IsMainstream"), "false");
    EXPECT_EQ(bindingValue(bindings, "IsAlreadySetUp"), "false");
    EXPECT_EQ(bindingValue(bindings, "CustomerSupportUrl"), GetSupportURL(std::nullopt));
}

TEST_F(SetupBindingsTest, aCopyKeepsItsClassAndValues) {
    SetupBindings bindings;
    bindings.resetWithResourceLoader(*HSResourceLoader::resourceLoader());
    auto copy = bindings.copy();
    // The cast gives null if the copy was made as a plain base object, which would lose the set-up
    // behaviour.
    EXPECT_TRUE(dynamic_cast<SetupBindings*>(copy.get()));
    EXPECT_EQ(bindingValue(*copy, "Mode"), "Rurarud");
}

class SetupBindingsHebrewTest : public apptest::AppTest {
protected:
    SetupBindingsHebrewTest()
        : AppTest(apptest::worldWith([](mac::Value& host) { host.set("Languages", mac::Value::array({"he"})); })) {}
};

// Direction and button text are checked together, so the layout cannot turn without the strings
// following the same language.
TEST_F(SetupBindingsHebrewTest, rightToLeftLanguageTurnsTheLayout) {
    SetupBindings bindings;
    bindings.resetWithResourceLoader(*HSResourceLoader::resourceLoader());
    EXPECT_EQ(bindingValue(bindings, "layout_direction"), "RightToLeft");
    EXPECT_EQ(bindingValue(bindings, "CancelButtonText"), "ביטול");
}

} // namespace
