#include "mac/Keychain.h"

#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/UserIds.h"
#include "mac/Value.h"
#include "mac/WorldState.h"

#include <mutex>
#include <optional>

namespace mac {

namespace {

constexpr const char* kKeychainDocument = "Keychain";

// Changes of this process's keychain files one at a time.
std::mutex filesLock;

std::optional<Value> readFile(const std::string& macPath) {
    const auto host = PlatformRoot::tryMap(macPath);
    if (!host)
        return std::nullopt;
    std::optional<Value> list = readPlistFile(*host);
    if (!list || !list->isDictionary())
        return std::nullopt;
    return list;
}

bool writeFile(const std::string& macPath, const Value& list) {
    const auto host = PlatformRoot::tryMap(macPath);
    return host && writePlistFile(*host, list, PlistFormat::Xml, nullptr, 0600);
}

Value stateOf(const std::string& macPath) {
    return WorldState::read(kKeychainDocument)["Keychains"][macPath];
}

void setLocked(const std::string& macPath, bool locked) {
    WorldState::update(kKeychainDocument, [&](Value& document) {
        if (!document.isDictionary())
            document = Value(Dictionary{});
        Value keychains = document["Keychains"].isDictionary() ? document["Keychains"] : Value(Dictionary{});
        Value entry = keychains[macPath].isDictionary() ? keychains[macPath] : Value(Dictionary{});
        entry.set("Locked", locked);
        keychains.set(macPath, entry);
        document.set("Keychains", keychains);
    });
}

KeychainAttributes attributesOf(const Value& item) {
    KeychainAttributes attributes;
    for (const auto& [tag, value] : item["Attributes"].dictionaryValue())
        attributes[tag] = value.asString();
    return attributes;
}

} // namespace

OSStatus Keychain::open(const std::string& macPath, Keychain* keychain) {
    if (!readFile(macPath))
        return errSecNoSuchKeychain;
    keychain->path_ = macPath;
    return 0;
}

bool Keychain::create(const std::string& macPath, int ownerUserID, bool locked) {
    std::lock_guard lock(filesLock);
    const Value list = Value::dictionary({{"Owner", ownerUserID}, {"NextID", 1}, {"Items", Value(Array{})}});
    if (!writeFile(macPath, list))
        return false;
    setLocked(macPath, locked);
    return true;
}

int Keychain::owner() const {
    const std::optional<Value> list = readFile(path_);
    return list ? static_cast<int>((*list)["Owner"].asInteger(-1)) : -1;
}

bool Keychain::isLocked() const {
    return stateOf(path_)["Locked"].asBool(false);
}

bool Keychain::mayWrite() const {
    const int user = UserIds::effectiveUserID();
    return user == 0 || user == owner();
}

OSStatus Keychain::getStatus(std::uint32_t* status) const {
    if (!readFile(path_))
        return errSecNoSuchKeychain;
    *status = 0;
    if (!isLocked())
        *status |= kSecUnlockStateStatus | kSecReadPermStatus | (mayWrite() ? kSecWritePermStatus : 0);
    return 0;
}

OSStatus Keychain::unlockWithPrompt() {
    if (!readFile(path_))
        return errSecNoSuchKeychain;
    if (!isLocked())
        return 0;
    Journal::record(kKeychainUnlockPromptJournalKind, Value::dictionary({{"Keychain", path_}}));
    if (stateOf(path_)["UnlockAnswer"].asString("Allow") != "Allow")
        return errSecUserCanceled;
    setLocked(path_, false);
    return 0;
}

OSStatus Keychain::lock() {
    if (!readFile(path_))
        return errSecNoSuchKeychain;
    setLocked(path_, true);
    return 0;
}

OSStatus Keychain::search(const KeychainAttributes& attributes, std::vector<KeychainItem>* items) const {
    items->clear();
    const std::optional<Value> list = readFile(path_);
    if (!list)
        return errSecNoSuchKeychain;
    for (const Value& item : (*list)["Items"].arrayValue()) {
        KeychainItem found{item["ID"].asInteger(), attributesOf(item)};
        bool matches = item["Class"].asString() == "genp";
        for (const auto& [tag, value] : attributes)
            matches = matches && found.attributes.contains(tag) && found.attributes[tag] == value;
        if (matches)
            items->push_back(std::move(found));
    }
    return items->empty() ? errSecItemNotFound : 0;
}

OSStatus Keychain::copySecret(std::int64_t itemID, std::string* secret) const {
    const std::optional<Value> list = readFile(path_);
    if (!list)
        return errSecNoSuchKeychain;
    if (isLocked())
        return errSecInteractionNotAllowed;
    for (const Value& item : (*list)["Items"].arrayValue()) {
        if (item["ID"].asInteger() == itemID) {
            const Data& bytes = item["Secret"].data();
            secret->assign(bytes.begin(), bytes.end());
            return 0;
        }
    }
    return errSecItemNotFound;
}

OSStatus Keychain::readForWriting(std::optional<Value>* list) const {
    *list = readFile(path_);
    if (!*list)
        return errSecNoSuchKeychain;
    if (isLocked())
        return errSecInteractionNotAllowed;
    return mayWrite() ? 0 : errSecWritePermission;
}

OSStatus Keychain::createGenericPassword(const KeychainAttributes& attributes, const std::string& secret,
                                         const std::string& accessDescription,
                                         const std::vector<std::string>& trustedApplications) {
    std::lock_guard lock(filesLock);
    std::optional<Value> list;
    if (const OSStatus status = readForWriting(&list); status != 0)
        return status;
    Value tags{Dictionary{}};
    for (const auto& [tag, value] : attributes)
        tags.set(tag, value);
    Array trusted(trustedApplications.begin(), trustedApplications.end());
    const std::int64_t id = (*list)["NextID"].asInteger(1);
    Array items = (*list)["Items"].arrayValue();
    items.push_back(Value::dictionary({
        {"ID", id},
        {"Class", "genp"},
        {"Attributes", tags},
        {"Secret", Value(Data(secret.begin(), secret.end()))},
        {"Access", Value::dictionary({{"Description", accessDescription}, {"TrustedApplications", Value(trusted)}})},
    }));
    list->set("Items", Value(items));
    list->set("NextID", id + 1);
    return writeFile(path_, *list) ? 0 : errSecWritePermission;
}

OSStatus Keychain::deleteItem(std::int64_t itemID) {
    std::lock_guard lock(filesLock);
    std::optional<Value> list;
    if (const OSStatus status = readForWriting(&list); status != 0)
        return status;
    Array items = (*list)["Items"].arrayValue();
    const auto before = items.size();
    std::erase_if(items, [&](const Value& item) { return item["ID"].asInteger() == itemID; });
    if (items.size() == before)
        return errSecItemNotFound;
    list->set("Items", Value(items));
    return writeFile(path_, *list) ? 0 : errSecWritePermission;
}

} // namespace mac
