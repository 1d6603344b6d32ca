#pragma once
// The resource store of one host: reads the host's resource files, keeps their `Defaults` entries as text and
// their `Color` entries as colours, and builds a style set the first time it is asked for one.
//
// Resource file format (XML without namespaces; element names compared case included; nesting and the root's
// name do not matter):
//   <Defaults Id="Title" Base="Text, Big" FontSize="18" TextColor="~IsError ? 'red' : 'black'"/>
//   <Color Id="Brand" Color="#102030"/>
// ("Resource.Defaults" and "Resource.Color" are the same.) A later entry with the same id replaces the earlier,
// within a file and across the files of a store.
//
// Bindings in style values resolve their names through the host directly, never through an element tree. The
// host is held weakly: it owns what owns the store.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zinq/binding/ZinqBindingDelegate.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/resources/ZinqResources.h"

class ZinqPropertyParser;

class ZinqResourcesImp : public ZinqResources, public std::enable_shared_from_this<ZinqResourcesImp> {
public:
    static std::shared_ptr<ZinqResourcesImp> resourcesWithHost(std::weak_ptr<ZinqBindingDelegate> host);
    explicit ZinqResourcesImp(std::weak_ptr<ZinqBindingDelegate> host);

    bool addResourcesFromURL(const std::string& location) override;
    std::optional<ZinqPropertyValue> valueForProperty(const std::string& name, const std::string& resourceId) override;
    std::optional<mac::Color> colorForId(const std::string& colorId) override;
    std::optional<std::string> imageForId(const std::string& imageId) override;

    // The style set of the id, built on first request; null when no `Defaults` entry has the id.
    std::shared_ptr<ZinqDefaults> defaultsForId(const std::string& defaultsId);

    // The parser bound to this store, so that style values may name the store's colours.
    std::shared_ptr<ZinqPropertyParser> propertyParser();

    // The ids of a `Base` text in written order: white space before an id is skipped, white space after it
    // belongs to it, and runs of "," count as one separator.
    static std::vector<std::string> splitBaseIds(std::string_view text);

    // Entry points of the file reader.
    void addUnparsedDefaults(std::map<std::string, std::string> attributes);
    void addColor(const std::map<std::string, std::string>& attributes);

private:
    std::shared_ptr<ZinqDefaults> buildDefaults(const std::string& defaultsId, std::set<std::string>& building);

    std::weak_ptr<ZinqBindingDelegate> host_;
    std::map<std::string, std::shared_ptr<ZinqDefaults>> defaults_;
    std::map<std::string, mac::Color> colors_;
    std::map<std::string, std::map<std::string, std::string>> unparsedDefaults_;
    std::shared_ptr<ZinqPropertyParser> propertyParser_;
};
