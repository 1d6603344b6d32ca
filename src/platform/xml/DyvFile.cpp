#include "platform/xml/DyvFile.h"

#include "mac/PlatformRoot.h"
#include "platform/xml/ResourceReaders.h"

#include <fstream>

std::shared_ptr<DyvFile> DyvFile::initWithPath(const std::string& macPath) {
    auto hostPath = mac::PlatformRoot::tryMap(macPath);
    if (!hostPath || !std::ifstream(*hostPath, std::ios::binary))
        return nullptr;
    return std::make_shared<DyvFile>(macPath);
}

DyvFile::DyvFile(const std::string& macPath) : table_(ReadLocalizedStringTable(macPath)) {}

std::optional<std::string> DyvFile::localizedStringForID(unsigned id) const {
    const mac::Value text = table_[std::to_string(id)];
    if (!text.isString())
        return std::nullopt;
    return text.asString();
}
