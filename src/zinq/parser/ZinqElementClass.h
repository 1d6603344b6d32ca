#pragma once
// Element kinds as the parser sees them: a class name ("ZinqGridPanel"), the markup name its instances answer
// ("GridPanel"), a maker of new instances and the kind's class defaults.
//
// The class catalogue stands in for looking a class up by name at run time: each element kind that exists is
// defined in it once (the toolkit's own kinds on first use, the kinds of other libraries through defineClass
// before the toolkit starts). The element registry then ties markup names to classes found there.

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
