#pragma once
// Element kinds as the parser sees them: a class name ("ZinqGridPanel"), the markup name its instances answer
// ("GridPanel"), a maker of new instances and the kind's class defaults.
//
// The class catalogue stands in for looking a class up by name at run time: every element kind of the list
// (ZinqElementKinds.def) is defined in it on first use, and defineClass and undefineClass let a test put a
// stand-in in a kind's place. The element registry then ties markup names to classes found there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ZinqBaseElement;
class ZinqDefaults;

struct ZinqElementClass {
    std::string className;
    std::string elementName;
    std::function<std::shared_ptr<ZinqBaseElement>()> make;
    std::function<std::shared_ptr<ZinqDefaults>()> elementDefaults;

    // The class of an element kind: made with std::make_shared, defaults from the kind's elementDefaults.
    template <typename Kind> static ZinqElementClass of(std::string className, std::string elementName) {
        return ZinqElementClass{std::move(className), std::move(elementName), [] { return std::make_shared<Kind>(); },
                                [] { return Kind::elementDefaults(); }};
    }

    // The class that stands for a markup name nobody registered: its new instance is a coloured block.
    static const ZinqElementClass& unknownClass();
};

class ZinqElementClasses {
public:
    // The class of the name, or none when no kind of that name exists.
    static std::optional<ZinqElementClass> classNamed(std::string_view className);
    // Defines (or replaces) a class; answers the definition it replaced, if any.
    static std::optional<ZinqElementClass> defineClass(ZinqElementClass elementClass);
    // Removes a class; answers the definition removed, if any.
    static std::optional<ZinqElementClass> undefineClass(std::string_view className);
};
