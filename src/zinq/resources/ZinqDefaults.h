#pragma once
// A named default set: property values with an ordered list of base sets to fall back on. A lookup asks the
// set's own values, then its bases from the last added to the first, each by the same rule; so with the bases
// class defaults then style set, a style value beats a class default. Three kinds exist: the class defaults of
// each element kind, the style sets of resource files and the process-wide "global" set, whose base answers a
// zero value for any property by its type.

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zinq/properties/ZinqPropertyValue.h"

class ZinqDefaults {
public:
    using Properties = std::map<std::string, ZinqPropertyValue, std::less<>>;

    ZinqDefaults() = default;
    explicit ZinqDefaults(Properties properties);
    virtual ~ZinqDefaults() = default;
    ZinqDefaults(const ZinqDefaults&) = delete;
    ZinqDefaults& operator=(const ZinqDefaults&) = delete;

    static std::shared_ptr<ZinqDefaults> defaults();
    static std::shared_ptr<ZinqDefaults> defaultsWithProperties(Properties properties);
    // Pairs of value text and property name, each text converted by the global parser for its property. A
    // leading "~" means nothing here: class defaults hold no bindings.
    static std::shared_ptr<ZinqDefaults>
    defaultsWithValuesAndKeys(std::initializer_list<std::pair<std::string_view, std::string_view>> valuesAndKeys);
    // The "global" set, made on first use and kept for the life of the process.
    static std::shared_ptr<ZinqDefaults> globalDefaults();

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }

    // Appends a base, searched before the bases added earlier. A base whose chain already reaches this set is
    // refused with an assertion failure, so a lookup always ends.
    void addBaseDefaults(std::shared_ptr<ZinqDefaults> base);
    const std::vector<std::shared_ptr<ZinqDefaults>>& baseDefaults() const { return baseDefaults_; }

    virtual std::optional<ZinqPropertyValue> objectForKey(std::string_view name) const;
    const Properties& properties() const { return properties_; }

    // "Name: ...", "Properties: ..." and the bases' descriptions in braces.
    virtual std::string description() const;

private:
    bool chainReaches(const ZinqDefaults* set) const;

    std::optional<std::string> name_;
    Properties properties_;
    std::vector<std::shared_ptr<ZinqDefaults>> baseDefaults_;
};
