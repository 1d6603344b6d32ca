// An element's loaded properties on their own: entries found by name through the index while others come and go
// (equal hashes included), absences with their global default, and the count and list of the bindings among them.

#include "zinq/element/ZinqLoadedProperties.h"

#include "zinq/binding/ZinqBinding.h"
#include "zinq/binding/ZinqBindingChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Loaded = ZinqLoadedProperties;
using LoadedValue = std::optional<ZinqPropertyValue>;

// The lookup takes the name and its hash separately, and the two must belong together; computing
// the hash here keeps them in step.
ZinqLoadedProperties::Entry* findIn(Loaded& loaded, std::string_view name) {
    return loaded.find(name, Loaded::hashOf(name));
}

// The tests call this only for names that have no entry at that moment; an existing entry is
// changed through replace. The returned reference is to the stored entry itself.
ZinqLoadedProperties::Entry& addTo(Loaded& loaded, std::string_view name, LoadedValue value) {
    return loaded.add(name, Loaded::hashOf(name), std::move(value));
}

ZinqPropertyValue boundTo(const std::string& name) {
    return ZinqPropertyValue(ZinqBinding::bindingWithAttribute("~" + name, {}));
}

TEST(ZinqLoadedProperties, ManyNamesStayFoundWhileOthersAreForgottenAndAddedAgain) {
    Loaded loaded;
    constexpr int kNames = 150;
    const auto name = [](int i) { return "Name" + std::to_string(i); };
    // Every fifth name gets an entry without a value. Such an absence is still an entry: it is
    // counted and can be found.
    for (int i = 0; i < kNames; ++i)
        addTo(loaded, name(i), i % 5 == 0 ? LoadedValue() : LoadedValue(ZinqPropertyValue(std::to_string(i))));
    std::vector<int> forgotten;
    // Forgets every third name in a scattered order: 0, 111, 72 and so on. As 37 shares no factor
    // with 150, the 50 results are all different, and they are exactly the multiples of 3.
    for (int i = 0; i < kNames; i += 3)
        forgotten.push_back((i * 37) % kNames);
    for (const int i : forgotten)
        EXPECT_TRUE(loaded.forget(name(i)));
    EXPECT_FALSE(loaded.forget(name(forgotten.front()))) << "forgotten already";
    EXPECT_FALSE(loaded.forget("Nobody"));
    // 150 names less the 50 forgotten leaves 100.
    EXPECT_EQ(loaded.size(), static_cast<std::size_t>(kNames) - forgotten.size());
    // Forgotten names are added again during the walk, so the remaining lookups run while the
    // index keeps changing.
    for (int i = kNames - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        const bool wasForgotten = std::find(forgotten.begin(), forgotten.end(), i) != forgotten.end();
        Loaded::Entry* entry = findIn(loaded, name(i));
        ASSERT_EQ(entry == nullptr, wasForgotten);
        if (entry)
            EXPECT_EQ(entry->value, i % 5 == 0 ? LoadedValue() : LoadedValue(ZinqPropertyValue(std::to_string(i))));
        else
            addTo(loaded, name(i), ZinqPropertyValue("again"));
    }
    EXPECT_EQ(loaded.size(), static_cast<std::size_t>(kNames));
    // Some of these, such as Name15, were absences the first time; the new entry must carry the
    // new value and nothing of the old one.
    for (const int i : forgotten)
        EXPECT_EQ(findIn(loaded, name(i))->value, ZinqPropertyValue("again"));
    std::vector<std::string> names = loaded.names();
    // The order is that of strings, not numbers, so Name10 comes before Name2.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kNames));

    loaded.clear();
    EXPECT_EQ(loaded.size(), 0u);
    EXPECT_EQ(findIn(loaded, name(1)), nullptr);
    // An emptied object must be ready for use again, with no trace of the old names.
    addTo(loaded, name(1), ZinqPropertyValue("1"));
    EXPECT_EQ(loaded.names(), std::vector<std::string>{name(1)});
}

// The hash reads a name's length and its first and last eight bytes: longer names that differ only in between
// hash alike, and each still finds its own entry.
TEST(ZinqLoadedProperties, NamesWithEqualHashesKeepTheirOwnEntries) {
    // Each name has 20 characters, starts with "BorderLe" and ends with "olorOfIt". The digit that
    // differs is the eleventh character, outside both parts.
    const std::vector<std::string> names = {"BorderLeft1ColorOfIt", "BorderLeft2ColorOfIt", "BorderLeft3ColorOfIt"};
    // Checks the premise first: if the hash came to read more of the name, the rest of the test
    // would no longer exercise equal hashes.
    for (const std::string& name : names)
        ASSERT_EQ(Loaded::hashOf(name), Loaded::hashOf(names.front()));
    Loaded loaded;
    for (const std::string& name : names)
        addTo(loaded, name, ZinqPropertyValue(name));
    // This name has the same hash as the three stored ones but no entry, so a match has to compare
    // the whole name.
    EXPECT_EQ(findIn(loaded, "BorderLeft4ColorOfIt"), nullptr);
    // Forgets the second of three entries with equal hashes; the third must stay reachable
    // although the one added before it is gone.
    EXPECT_TRUE(loaded.forget(names[1]));
    EXPECT_EQ(findIn(loaded, names[1]), nullptr);
    for (const std::string& name : {names[0], names[2]}) {
        ASSERT_NE(findIn(loaded, name), nullptr) << name;
        EXPECT_EQ(findIn(loaded, name)->value, ZinqPropertyValue(name));
    }
}

TEST(ZinqLoadedProperties, ANewValueForAnEntryDropsItsGlobalDefault) {
    Loaded loaded;
    Loaded::Entry& absent = addTo(loaded, "MaxWidth", std::nullopt);
    EXPECT_EQ(absent.globalDefault, std::nullopt);
    // Writing through the reference changes the stored entry, as the lookup on the next line
    // shows.
    absent.globalDefault = ZinqPropertyValue::integer(1000000);
    EXPECT_EQ(findIn(loaded, "MaxWidth")->globalDefault, ZinqPropertyValue::integer(1000000));
    // The global default belongs to the absence. Once the entry has a value of its own, a default
    // left behind would be out of date.
    loaded.replace(*findIn(loaded, "MaxWidth"), ZinqPropertyValue::integer(5));
    EXPECT_EQ(findIn(loaded, "MaxWidth")->value, ZinqPropertyValue::integer(5));
    EXPECT_EQ(findIn(loaded, "MaxWidth")->globalDefault, std::nullopt);
}

// The count of bindings follows every way an entry comes, changes and goes.
TEST(ZinqLoadedProperties, TheBindingsAreCountedAndListedInNameOrder) {
    Loaded loaded;
    const ZinqPropertyValue shown = boundTo("LoadedPropertiesTestShown");
    const ZinqPropertyValue width = boundTo("LoadedPropertiesTestWidth");
    addTo(loaded, "Visible", shown);
    addTo(loaded, "MinWidth", width);
    addTo(loaded, "Text", ZinqPropertyValue("plain"));
    addTo(loaded, "Id", std::nullopt);
    // Four entries, but the plain text and the absence do not count as bindings.
    EXPECT_EQ(loaded.bindingCount(), 2u);
    auto listed = loaded.bindings(false);
    ASSERT_EQ(listed.size(), 2u);
    // MinWidth was added after Visible and still comes first, because the list is sorted by name.
    EXPECT_EQ(listed[0].first, "MinWidth");
    EXPECT_EQ(listed[0].second, width.binding());
    EXPECT_EQ(listed[1].first, "Visible");
    EXPECT_EQ(listed[1].second, shown.binding());

    // Only the binding whose name changed since both last looked.
    for (const ZinqPropertyValue& value : {shown, width}) {
        value.binding()->evaluate();
        // Marks the binding as up to date with the present generation. The change must be noted
        // after this, or it would not be newer than the last check.
        value.binding()->noteCheckedAt(ZinqBindingChanges::generation());
    }
    ZinqBindingChanges::noteChanged("LoadedPropertiesTestWidth");
    listed = loaded.bindings(true);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].first, "MinWidth");

    // The three replacements cover each direction: plain to binding raises the count from 2 to 3,
    // binding to plain lowers it to 2, and binding to binding leaves it alone.
    loaded.replace(*findIn(loaded, "Text"), boundTo("LoadedPropertiesTestText"));
    EXPECT_EQ(loaded.bindingCount(), 3u);
    loaded.replace(*findIn(loaded, "Visible"), ZinqPropertyValue("true"));
    EXPECT_EQ(loaded.bindingCount(), 2u);
    loaded.replace(*findIn(loaded, "MinWidth"), boundTo("LoadedPropertiesTestWidth"));
    EXPECT_EQ(loaded.bindingCount(), 2u);
    EXPECT_TRUE(loaded.forget("MinWidth"));
    // The second attempt finds no entry and must not lower the count again. Forgetting Id does not
    // lower it either, as it was an absence, so only the binding on Text is left.
    EXPECT_FALSE(loaded.forget("MinWidth"));
    EXPECT_TRUE(loaded.forget("Id"));
    EXPECT_EQ(loaded.bindingCount(), 1u);
    listed = loaded.bindings(false);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].first, "Text");
    loaded.clear();
    EXPECT_EQ(loaded.bindingCount(), 0u);
    EXPECT_TRUE(loaded.bindings(false).empty());
}

} // namespace
