#pragma once
// What the toolkit asks of a resource store: resource files to read, values of the style sets they define and
// their named colours. `ZinqResourcesImp` is the store; the operations of this base only report that they were
// called on the abstract class.

#include <optional>
#include <string>

#include "mac/appkit/Color.h"
#include "zinq/properties/ZinqPropertyValue.h"

class ZinqResources {
public:
    virtual ~ZinqResources() = default;

    // Reads one resource file (a Mac path, or a "file://" URL of one). True when the whole file was read.
    virtual bool addResourcesFromURL(const std::string& location);
    // The value that the style set of the id, with its bases, gives the property.
    virtual std::optional<ZinqPropertyValue> valueForProperty(const std::string& name, const std::string& resourceId);
    virtual std::optional<mac::Color> colorForId(const std::string& colorId);
    // Resource files carry no images; hosts find them. Answers the location of an image.
    virtual std::optional<std::string> imageForId(const std::string& imageId);
};
