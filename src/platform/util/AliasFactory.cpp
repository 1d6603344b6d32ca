/*
 * Builds a Finder alias file in three steps that createAliasFile chains, each running only if the
 * one before succeeded: get the alias record, create an empty file under a free name, write the
 * resources into it. The setters only fill in fields, so call them first; the original must be set
 * before the first copyAlias or createAliasFile, because the record is kept in alias_ and reused.
 * The file name and file reference pass from step to step through aliasSafeFileName_ and
 * fsrAliasFile_.
 */
#include "platform/util/AliasFactory.h"

#include "mac/AliasRecord.h"
#include "mac/IconServices.h"
#include "mac/PlatformRoot.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Longest file name, in UTF-16 units, and longest parent folder path, in bytes with its terminator.
constexpr int32_t kMaxNameUnits = 255;
constexpr std::size_t kMaxParentPathBytes = 1024;
// Number of names tried: index 0 is the bare base name, 1 to 99 add a suffix.
constexpr int kFudgeIndexes = 100;

// The text cut to at most maxUnits UTF-16 units, at a character boundary.
std::string cutToUnits(const std::string& text, int32_t maxUnits) {
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    if (s.length() <= maxUnits)
        return text;
    // First a code point boundary, then the character boundary at or before it.
    int32_t end = maxUnits;
    // Avoids splitting a surrogate pair: with a limit of 255, a lead unit at index 254 followed by
    // its trail at 255 moves the cut to 254.
    if (U16_IS_LEAD(s.charAt(end - 1)) && U16_IS_TRAIL(s.charAt(end)))
        --end;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && characters) {
        characters->setText(s);
        // Keeps a base letter together with its combining marks. When no earlier boundary exists,
        // preceding gives a negative value, which becomes 0 and yields an empty name. Without an
        // iterator the code point cut stands.
        if (!characters->isBoundary(end))
            end = std::max(characters->preceding(end), 0);
    }
    std::string out;
    s.tempSubString(0, end).toUTF8String(out);
    return out;
}

int32_t utf16Units(const std::string& text) {
    return icu::UnicodeString::fromUTF8(text).length();
}

// Whether any item, a link included, has that name in the folder.
bool itemExists(const std::string& folder, const std::string& name) {
    auto host = mac::PlatformRoot::tryMap(mac::appendPathComponent(folder, name));
    if (!host)
        return true; // a name that cannot be used here is not free either
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still occupies its
    // name.
    return std::filesystem::exists(std::filesystem::symlink_status(*host, ec));
}

} // namespace

// A failed lookup also drops a reference set earlier, rather than keeping the old item; the three
// setters below do the same.
void AliasFactory::setOriginalURL(const std::string& fileURL) {
    fsrOriginal_ = mac::FileReference::forURL(fileURL).value_or(mac::FileReference{});
}

void AliasFactory::setOriginalPath(const std::string& path) {
    fsrOriginal_ = mac::FileReference::forPath(path).value_or(mac::FileReference{});
}

void AliasFactory::setParentURL(const std::string& fileURL) {
    fsrParentDirectory_ = mac::FileReference::forURL(fileURL).value_or(mac::FileReference{});
}

void AliasFactory::setParentPath(const std::string& path) {
    fsrParentDirectory_ = mac::FileReference::forPath(path).value_or(mac::FileReference{});
}

void AliasFactory::setCustomIconPath(const std::string& path) {
    if (auto icon = mac::iconFamilyForItem(path))
        customIcon_ = std::move(*icon);
}

std::optional<mac::Data> AliasFactory::copyAlias() {
    if (!ensureAliasHandle())
        return std::nullopt;
    return alias_;
}

bool AliasFactory::createAliasFile() {
    return ensureAliasHandle() && createEmptyAliasFile() && writeResourcesToAliasFile();
}

bool AliasFactory::ensureAliasHandle() {
    return alias_ || createAliasHandle();
}

bool AliasFactory::createAliasHandle() {
    alias_ = mac::newMinimalAlias(fsrOriginal_);
    return alias_.has_value();
}

bool AliasFactory::createEmptyAliasFile() {
    // This must come first, as it stores the name that getAliasFileNameUnicode reads below.
    if (!findSafeAliasFileName())
        return false;
    auto parent = parentDirectoryPath();
    if (!parent)
        return false;
    mac::FinderInfo info;
    populateAliasFileCatInfo(&info);
    // Only a file made here and now takes the resources: an item that appeared under the name since
    // it was found free is someone else's.
    mac::FileReference made;
    if (mac::createResourceFile(*parent, getAliasFileNameUnicode(), info, &made) != mac::kNoErr)
        return false;
    // Stored only after creation succeeded, so that writeResourcesToAliasFile opens the file made
    // here.
    fsrAliasFile_ = made;
    return true;
}

bool AliasFactory::findSafeAliasFileName() {
    auto parent = parentDirectoryPath();
    if (!parent || !aliasBaseFileName_ || aliasBaseFileName_->empty())
        return false;
    for (int index = 0; index < kFudgeIndexes; ++index) {
        std::string name = aliasFileNameWithFudgeIndex(index);
        if (!itemExists(*parent, name)) {
            aliasSafeFileName_ = std::move(name);
            return true;
        }
    }
    return aliasSafeFileName_.has_value();
}

std::optional<std::string> AliasFactory::parentDirectoryPath() const {
    return fsrParentDirectory_.pathWithin(kMaxParentPathBytes);
}

std::string AliasFactory::aliasFileNameWithFudgeIndex(int index) const {
    const std::string base = aliasBaseFileName_.value_or("");
    if (index == 0)
        return cutToUnits(base, kMaxNameUnits);
    // The suffix is measured first and the base gives way to it: for a base of 300 units and index
    // 42, "-42" takes 3 units, the base is cut to 252, and the name has 255.
    std::string suffix(1, '-');
    suffix += std::to_string(index);
    return cutToUnits(base, kMaxNameUnits - utf16Units(suffix)) + suffix;
}

std::string AliasFactory::getAliasFileNameUnicode() const {
    return cutToUnits(aliasSafeFileName_.value_or(""), kMaxNameUnits);
}

void AliasFactory::populateAliasFileCatInfo(mac::FinderInfo* info) const {
    *info = mac::FinderInfo{};
    info->fileType = mac::fourCharCode("hdsk");
    info->fileCreator = mac::fourCharCode("MACS");
    // Depends on the same customIcon_ that writeResourcesToAliasFile tests, so the icon flag is
    // set just when an icon is to be added. Change both together.
    info->finderFlags = customIcon_ ? mac::kFinderIsAlias | mac::kFinderHasCustomIcon : mac::kFinderIsAlias;
}

bool AliasFactory::writeResourcesToAliasFile() {
    auto file = mac::ResourceFile::open(fsrAliasFile_, /*writePermission=*/true);
    if (!file)
        return false;
    if (alias_)
        addAliasResource(*file);
    if (customIcon_)
        addCustomIconResource(*file);
    // Success rests on the close, not on the individual additions.
    return file->close() == mac::kNoErr;
}

void AliasFactory::addAliasResource(mac::ResourceFile& file) {
    addResource(file, *alias_, mac::fourCharCode("alis"), kAliasResourceID, std::nullopt);
}

void AliasFactory::addCustomIconResource(mac::ResourceFile& file) {
    addResource(file, *customIcon_, mac::fourCharCode("icns"), mac::kCustomIconResourceID, std::nullopt);
}

void AliasFactory::addResource(mac::ResourceFile& file, const mac::Data& data, std::uint32_t type,
                               std::int16_t identifier, const std::optional<std::string>& name) {
    // The fork gets its own copy; a resource that cannot be added is left out.
    file.add(mac::Resource{type, identifier, name, data});
}
