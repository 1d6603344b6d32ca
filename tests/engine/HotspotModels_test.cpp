/*
 * Checks what the engine derives from a router's model code: folder, power switch, antennas, DSL
 * family, listing and usable languages, and also the conversion between router types and their
 * names. Everything here is a plain lookup without a router, and one shared table drives the main
 * test. Much of it pins down what an unknown, null or near-miss input gives.
 */
#include "engine/HotspotModels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row holds the expected answer of five separate lookups, so a model can be known to one and
// get the default from another: "Rq410" has the "v1" folder of an unknown model but a "Rocker"
// switch.
struct ModelCase {
    const wchar_t* model;
    const wchar_t* folder;
    const wchar_t* powerSwitch;
    bool antennas;
    bool dsl;
    bool listed;
};

// An unknown model gets "v1", "None" and false throughout. A code may be followed by more text, as
// in "Rq230v2", but a cut-off one such as "Rq23" falls back to the defaults.
const ModelCase kModels[] = {
    {L"Rq110", L"rq120.rq230.rq240", L"Rocker", false, false, false},
    {L"Rq230v2", L"rq120.rq230.rq240", L"Rocker", false, false, false},
    {L"Rq245", L"v6", L"None", false, false, false},
    {L"Rq260", L"rq260", L"Rocker", true, false, false},
    {L"Rq310", L"v1", L"Inline", false, false, false},
    {L"Rq410", L"v1", L"Rocker", false, false, false},
    {L"Tw272", L"rq420.tw272", L"Rocker", false, false, false},
    {L"Rq330", L"rq330", L"Rocker", false, false, false},
    {L"Tw171", L"tw171", L"Rocker", false, false, false},
    {L"Pz31", L"pz31.pz41", L"Rocker", false, true, false},
    {L"Pz41", L"pz31.pz41", L"Rocker", false, true, false},
    {L"Tw373", L"v2", L"Rocker", false, false, false},
    {L"Hjb77QK", L"hjb77qk", L"Inline", true, false, false},
    {L"Rq990", L"rq990", L"Rocker", true, false, false},
    {L"Vd51", L"v1", L"None", false, false, true},
    {L"Vd50", L"v1", L"None", false, false, true},
    {L"rq230", L"v1", L"None", false, false, false}, // codes are case-sensitive
    {L"Rq23", L"v1", L"None", false, false, false},  // shorter than the code
    {L"", L"v1", L"None", false, false, false},
};

TEST(ModelTables, EachModelGetsItsFolderSwitchAntennasAndFamily) {
    for (const auto& c : kModels) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.model)));
        // The preset text shows that even the defaults are written, not merely left in place.
        std::wstring folder = L"old";
        GetHotspotIDRevision(c.model, &folder);
        EXPECT_EQ(folder, c.folder);
        std::wstring powerSwitch = L"old";
        GetPowerSwitchType(c.model, &powerSwitch);
        EXPECT_EQ(powerSwitch, c.powerSwitch);
        EXPECT_EQ(HasExternalAntennas(c.model), c.antennas);
        EXPECT_EQ(IsDSLModel(c.model), c.dsl);
        EXPECT_EQ(IsListedModel(c.model), c.listed);
    }
}

// A null model differs from an empty one: the empty string gets the defaults, while null leaves
// the output as it was. Null outputs must be accepted too.
TEST(ModelTables, NullArgumentsChangeNothing) {
    std::wstring text = L"old";
    GetHotspotIDRevision(nullptr, &text);
    GetPowerSwitchType(nullptr, &text);
    EXPECT_EQ(text, L"old");
    GetHotspotIDRevision(L"Rq230", nullptr);
    GetPowerSwitchType(L"Rq230", nullptr);
    EXPECT_FALSE(IsDSLModel(nullptr));
    EXPECT_FALSE(IsListedModel(nullptr));
    EXPECT_FALSE(HasExternalAntennas(nullptr));
}

TEST(ModelTables, LanguagesByModel) {
    // Support is decided per model and can hang on a single letter or digit: "Rq320K" refuses 1041
    // while "Rq320" takes it, and "Vd52" refuses 1031 while "Vd50" takes it. "Rq245" accepts 3084
    // but not 1036, so the full id counts, not just the language.
    struct Case {
        const wchar_t* model;
        int lcid;
        bool supported;
    } cases[] = {
        {L"Tw373", 1046, false}, {L"Tw373", 1033, true},   {L"Tw373", 11274, false}, {L"Pz41", 1036, true},
        {L"Rq245", 1036, false}, {L"Rq245", 3084, true},   {L"Rq245", 1033, true},   {L"Vd52", 1033, true},
        {L"Vd52", 1031, false},  {L"Rq320K", 1041, false}, {L"Rq320", 1041, true},   {L"Rq230", 11274, true},
        {L"Rq230", 1046, true},  {L"Vd50", 1031, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.model)) + " " + std::to_string(c.lcid));
        EXPECT_EQ(IsLanguageSupportedByModel(c.model, c.lcid), c.supported);
    }
}

TEST(RouterTypeNames, NamesBothWaysAndNothingOutsideTheTable) {
    struct Case {
        RouterType type;
        const wchar_t* name;
    } cases[] = {
        {RouterType::Router, L"Router"},
        {RouterType::DSLRouterRJ11, L"DSLRouterRJ11"},
        {RouterType::DSLRouterRJ45, L"DSLRouterRJ45"},
        {RouterType::UnknownRouter, L"UnknownRouter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(GetRouterTypeName(c.type), c.name);
        EXPECT_EQ(ParseRouterTypeName(c.name), c.type);
    }
    // The last value is the smallest int, written as a subtraction because 2147483648 doesn't fit
    // in an int literal.
    for (int outside : {4, 7, -1, -2147483647 - 1})
        EXPECT_EQ(GetRouterTypeName(static_cast<RouterType>(outside)), L"") << outside;
    // Parsing is exact and falls back to UnknownRouter, so a caller can't tell unrecognised text
    // from the literal name "UnknownRouter".
    for (const wchar_t* text : {L"router", L"Router ", L"DSLRouter", L""})
        EXPECT_EQ(ParseRouterTypeName(text), RouterType::UnknownRouter);
    EXPECT_EQ(ParseRouterTypeName(nullptr), RouterType::UnknownRouter);
}

} // namespace
