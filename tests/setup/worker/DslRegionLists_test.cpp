// The DSL region page's list and the providers of the picked region, built on the worker thread of a
// run from the bundle's ISP database and the application's strings.

#include "setup/worker/DslRegionLists.h"

#include "WorkerWorld.h"
#include "engine/DslIspDatabase.h"
#include "mac/Bundle.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace workertest;

// Builds the DSL region list inside a worker run and checks it once the run is over. The fixture's
// "dslRegions" step copies the list from the thread dictionary into list_, and tests that need
// more add a "prepAdapter" step that fills captured locals. The ISP file has to be written before
// run(). The database text below repeats US and holds two regions without a name, ZZ and FR, so
// one list shows sorting, duplicates and omissions together.
constexpr const char* kIspFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<isplist>
  <region code="US"><isp name="First US"><internettype>pppoe</internettype><vpi>0</vpi><vci>35</vci></isp></region>
  <region code="ZZ"><isp name="Nowhere Net"><internettype>pppoa</internettype></isp></region>
  <region code="DE"><isp name="Telekabel"><internettype>pppoe</internettype><vpi>1</vpi><vci>32</vci></isp></region>
  <region code="UK"><isp name="Albion"><internettype>pppoa</internettype><vpi>0</vpi><vci>38</vci></isp></region>
  <region code="CN"><isp name="Great Wall"><internettype>ipoa</internettype></isp></region>
  <region code="FR"><isp name="Unnamed"><internettype>ipoa</internettype></isp></region>
  <region code="US"><isp name="Second US"><internettype>ipoa</internettype></isp></region>
</isplist>)";

// Names for some regions only; France's string is missing. Germany's begins with a small letter.
mac::Value regionStrings() {
    return mac::Value::dictionary(
        {{"Locale", "en_US"},
         {"Strings",
          mac::Value::dictionary(
              {{"10176", "United States"}, {"10174", "United Kingdom"}, {"10131", "germany"}, {"10125", "China"}})}});
}

// Flattens the list to (name, code) pairs in list order. A value that is no array gives an empty
// vector, just as an empty list does, so a test that must tell the two apart checks isArray()
// itself.
std::vector<std::pair<std::string, std::string>> entries(const mac::Value& list) {
    std::vector<std::pair<std::string, std::string>> out;
    if (list.isArray())
        for (const mac::Value& entry : list.arrayValue())
            out.emplace_back(entry[kDslRegionNameKey].asString(), entry[kDslRegionCodeKey].asString());
    return out;
}

mac::Value listOf(Worker& worker) {
    const std::any value = worker.threadObjectForKey(WorkerKey::kDslSettings);
    // The pointer form of any_cast yields null instead of throwing when the entry is missing or
    // holds another type; the caller then gets a null value.
    const auto* list = std::any_cast<mac::Value>(&value);
    return list ? *list : mac::Value();
}

class DslRegionListsTest : public WorkerWorld {
protected:
    void SetUp() override {
        WorkerWorld::SetUp();
        // A failed ASSERT in the base SetUp() returns only from that function, so it has to be
        // asked about here before harness_ and steps_ are used.
        if (HasFatalFailure())
            return;
        harness_->setResourceLoader(std::make_shared<testsupport::FixtureResourceLoader>(regionStrings()));
        steps_->on("dslRegions", [this](Worker& w) {
            initListOfRegions(w);
            list_ = listOf(w);
            return VazavevAduroroErrorCode(0);
        });
    }

    void writeIspFile(const std::string& contents) {
        root_->writeFile(mac::Bundle::main()->bundlePath() + "/Contents/Resources/isp.xml", contents);
    }

    mac::Value list_;
};

TEST_F(DslRegionListsTest, RegionsWithANameAreSortedByItAndTheRestAreLeftOut) {
    writeIspFile(kIspFile);
    ASSERT_TRUE(harness_->run());
    // The order goes by character code: "germany" comes last because 'g' (0x67) is above 'U'
    // (0x55). US stands twice because the database has two such regions.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"China", "CN"}, {"United Kingdom", "UK"}, {"United States", "US"}, {"United States", "US"}, {"germany", "DE"}};
    EXPECT_EQ(entries(list_), expected);
}

TEST_F(DslRegionListsTest, TheListIsBuiltOncePerRun) {
    writeIspFile(kIspFile);
    mac::Value second;
    steps_->on("prepAdapter", [&](Worker& w) {
        // The regions are swapped for a single one before the second call. A rebuilt list would
        // have one entry, so finding the same five again shows that the first list was kept.
        w.shared()->regions.assign(1, DslIspRegion{L"UK", {}});
        initListOfRegions(w);
        second = listOf(w);
        return VazavevAduroroErrorCode(0);
    });
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(entries(list_).size(), 5u);
    EXPECT_EQ(second, list_);
}

TEST_F(DslRegionListsTest, WithoutADatabaseThereIsNothingToOffer) {
    ASSERT_TRUE(harness_->run());
    // The list is present but empty, which entries() could not tell from a missing one.
    ASSERT_TRUE(list_.isArray());
    EXPECT_EQ(list_.size(), 0u);
}

TEST_F(DslRegionListsTest, ThePickedRegionGivesTheProvidersOfItsFirstOccurrence) {
    writeIspFile(kIspFile);
    struct Case {
        const char* name;
        std::optional<mac::Value> selected;
        std::vector<std::wstring> providers; // empty: no list
    } cases[] = {
        {"a region twice in the database",
         mac::Value::dictionary({{"name", "United States"}, {"code", "US"}}),
         {L"First US"}},
        {"a region the list leaves out", mac::Value::dictionary({{"code", "ZZ"}}), {L"Nowhere Net"}},
        {"the code is compared exactly", mac::Value::dictionary({{"code", "us"}}), {}},
        {"a code the database lacks", mac::Value::dictionary({{"code", "VN"}}), {}},
        {"an entry without a code", mac::Value::dictionary({{"name", "China"}}), {}},
        {"nothing picked", std::nullopt, {}},
    };
    std::vector<std::vector<std::wstring>> answers;
    std::vector<bool> sameList;
    steps_->on("prepAdapter", [&](Worker& w) {
        for (const Case& c : cases) {
            // Each case overwrites the pick of the one before; an empty any stands for no pick at
            // all.
            w.setThreadObject(c.selected ? std::any(*c.selected) : std::any(), WorkerKey::kRegionSelected);
            const std::vector<DslIspSettings>* isps = getIspsFromSelectedRegion(w);
            std::vector<std::wstring> names;
            if (isps)
                for (const DslIspSettings& isp : *isps)
                    names.push_back(isp.name);
            answers.push_back(names);
            // Compares addresses, not contents. Where no list is found the first operand is false,
            // so the case records false.
            sameList.push_back(isps && isps == getIspsFromSelectedRegion(w));
        }
        return VazavevAduroroErrorCode(0);
    });
    ASSERT_TRUE(harness_->run());
    // Stops the test if the step did not run for every case, since answers[i] below would then
    // read past the end.
    ASSERT_EQ(answers.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(answers[i], cases[i].providers);
        // The record's own list, the same on every call.
        EXPECT_EQ(sameList[i], !cases[i].providers.empty());
    }
}

TEST(DslRegionTable, EveryRegionCodeHasItsOwnStringId) {
    const std::map<std::string, int>& table = buildRegionsDictionary();
    // 61 codes with 61 distinct ids from 10118 to 10178 leave no gap, as 10178 - 10118 + 1 = 61.
    EXPECT_EQ(table.size(), 61u);
    std::set<int> ids;
    for (const auto& [code, id] : table)
        ids.insert(id);
    EXPECT_EQ(ids.size(), 61u);
    EXPECT_EQ(*ids.begin(), 10118);
    EXPECT_EQ(*ids.rbegin(), 10178);
    const std::pair<const char*, int> samples[] = {{"AR", 10118}, {"UK", 10174}, {"US", 10176}, {"VN", 10178}};
    for (const auto& [code, id] : samples)
        EXPECT_EQ(table.at(code), id) << code;
    // The United Kingdom is keyed as UK, so the GB spelling must find nothing.
    EXPECT_EQ(table.count("GB"), 0u);
}

} // namespace
