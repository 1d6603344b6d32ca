#include "platform/util/PrinterDriver.h"

namespace {

// The value of the first entry with the given keyword: the rest of its line after leading blanks,
// without double quotation marks. An entry with nothing on its line has no value (rather than taking the
// next line as its value).
std::optional<std::string> entryValue(const std::string& text, const std::string& keyword) {
    size_t found = text.find(keyword);
    if (found == std::string::npos)
        return std::nullopt;
    size_t start = found + keyword.size();
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
        end = text.size();
    if (end == start)
        return std::nullopt;
    std::string value;
    for (size_t i = start; i < end; ++i) {
        if (text[i] != '"')
            value.push_back(text[i]);
    }
    return value;
}

} // namespace

void PrinterDriver::setManufacturer(std::optional<std::string> manufacturer) {
    if (manufacturer && *manufacturer == "hp")
        manufacturer = "HP";
    manufacturer_ = std::move(manufacturer);
}

std::shared_ptr<PrinterDriver> PrinterDriver::driverForPDDString(const std::optional<std::string>& ppd) {
    if (!ppd || ppd->find("*Manufacturer:") == std::string::npos || ppd->find("*ModelName:") == std::string::npos)
        return nullptr;
    std::string text = *ppd;
    for (char& c : text) {
        if (c == '\r')
            c = '\n';
    }
    auto manufacturer = entryValue(text, "*Manufacturer:");
    auto model = entryValue(text, "*ModelName:");
    if (!manufacturer || !model)
        return nullptr;
    auto driver = std::make_shared<PrinterDriver>();
    driver->setManufacturer(manufacturer);
    driver->setName(model);
    return driver;
}
