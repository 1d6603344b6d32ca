/*
 * Loads a string file into a table keyed by id text and answers lookups in it. Path and URL
 * loading pass through the size-limited reader, then join raw data in dyvFileFromBytes; a failure
 * on the way gives null. The lookups by number turn the id into text and share the lookups by
 * name.
 */
#include "platform/xml/DyvFile.h"

#include "platform/log/TeskLog.h"
#include "platform/xml/ResourceReaders.h"
#include "platform/xml/XmlDocument.h"

namespace {

constexpr const char* kDyvFileWhat = "the string file";

std::shared_ptr<DyvFile> dyvFileFromBytes(const std::string& bytes, const std::string& where) {
    auto root = ParseWizardFile(bytes, kDyvFileWhat, where);
    if (!root)
        return nullptr;
    // Another root only earns a warning: WizardStringTableEntries then returns an empty
    // dictionary, so the caller gets an object without strings, not null.
    if (root->name != "LocalizableStrings")
        TeskLog(kTeskLogWarning, "The string file \"%@\" has no LocalizableStrings root: it holds no strings", where);
    return std::make_shared<DyvFile>(std::in_place, [&] { return WizardStringTableEntries(*root); });
}

std::string withoutMnemonicMarks(std::string text) {
    std::erase(text, '&');
    return text;
}

} // namespace

std::shared_ptr<DyvFile> DyvFile::initWithPath(const std::string& macPath) {
    auto bytes = ReadWizardFileBytes(macPath, kDyvFileWhat, kMaximumStringTableBytes);
    return bytes ? dyvFileFromBytes(*bytes, macPath) : nullptr;
}

std::shared_ptr<DyvFile> DyvFile::initWithURL(const std::string& fileURL) {
    auto path = WizardFilePathOfURL(fileURL, kDyvFileWhat);
    return path ? initWithPath(*path) : nullptr;
}

std::shared_ptr<DyvFile> DyvFile::initWithDyvData(const std::string& bytes) {
    return dyvFileFromBytes(bytes, "(data)");
}

std::optional<std::string> DyvFile::localizedStringForID(unsigned id) const {
    // The id 7 is looked up as "7", so an entry whose RcFileId is written "007" is not found: the
    // table keeps ids as written.
    return localizedStringForName(std::to_string(id));
}

std::optional<std::string> DyvFile::controlTitleStringForID(unsigned id) const {
    return controlTitleStringForName(std::to_string(id));
}

std::optional<std::string> DyvFile::localizedStringForName(const std::string& name) const {
    const mac::Value& text = strings_[name];
    if (!text.isString())
        return std::nullopt;
    return text.string();
}

std::optional<std::string> DyvFile::controlTitleStringForName(const std::string& name) const {
    auto text = localizedStringForName(name);
    if (!text)
        return std::nullopt;
    return withoutMnemonicMarks(std::move(*text));
}
