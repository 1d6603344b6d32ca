#include "qel/Keychain.h"

#include "qel/Io.h"
#include "qel/System.h"
#include "qel/Trace.h"

#include "mac/UserIds.h"

#include <string>

namespace Qel::MacOsX::Authorization {

namespace {

constexpr char kLabel[] = "labl";
constexpr char kDescription[] = "desc";
constexpr char kAccount[] = "acct";
constexpr char kService[] = "svce";

std::string Utf8(const String& text) {
    const ByteArray bytes = text.ToUtf8(String::kNoTerminator);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), static_cast<std::size_t>(bytes.GetLength()));
}

String FromUtf8(const std::string& text) {
    return String::FromUtf8(text.data(), static_cast<std::int32_t>(text.size()));
}

String Text(const char* text) {
    return String::FromAscii(text);
}

bool NewNaming() {
    return System::GetOsKind() >= 7;
}

// Runs the step as the keychain's owner when the effective user is someone else, then goes back.
template <typename Step> bool AsOwner(std::int32_t owner, Step step) {
    const int before = mac::UserIds::effectiveUserID();
    if (before != owner && !mac::UserIds::setEffectiveUserID(owner))
        return false;
    const bool result = step();
    if (before != owner)
        mac::UserIds::setEffectiveUserID(before);
    return result;
}

// The label always, then the description, account and service that are not empty.
mac::KeychainAttributes AttributesOf(const KeychainPassword& item) {
    mac::KeychainAttributes attributes{{kLabel, Utf8(item.GetLabel())}};
    if (!item.GetDescription().IsEmpty())
        attributes[kDescription] = Utf8(item.GetDescription());
    if (!item.GetAccount().IsEmpty())
        attributes[kAccount] = Utf8(item.GetAccount());
    if (!item.GetService().IsEmpty())
        attributes[kService] = Utf8(item.GetService());
    return attributes;
}

} // namespace

// ---- Passwords ----

KeychainPassword::KeychainPassword() {
    data_.Create();
}

KeychainPassword::KeychainPassword(const String& label, const String& description, const String& account,
                                   const String& service) {
    InternalData& data = data_.Create();
    data.label = label;
    data.description = description;
    data.account = account;
    data.service = service;
}

KeychainPassword::KeychainPassword(const String& label, const String& description, const String& account,
                                   const String& service, const String& password)
    : KeychainPassword(label, description, account, service) {
    data_->password = password;
    data_->hasPassword = true;
}

KeychainPassword KeychainPassword::FromItem(const mac::KeychainItem& item) {
    auto attribute = [&](const char* tag) {
        const auto found = item.attributes.find(tag);
        return found == item.attributes.end() ? String() : FromUtf8(found->second);
    };
    return KeychainPassword(attribute(kLabel), attribute(kDescription), attribute(kAccount), attribute(kService));
}

KeychainWirelessPassword::KeychainWirelessPassword() {
    data_->description = Text(kAirPortPasswordKind);
    if (NewNaming())
        data_->account = Text("AirPort");
}

KeychainWirelessPassword::KeychainWirelessPassword(const String& networkName) : KeychainWirelessPassword() {
    data_->label = networkName;
    if (NewNaming())
        data_->service = String::Format(Text("com.apple.network.wlan.ssid.%1"), networkName);
    else
        data_->account = networkName;
}

KeychainWirelessPassword::KeychainWirelessPassword(const String& networkName, const String& service)
    : KeychainWirelessPassword(networkName) {
    if (!NewNaming())
        data_->service = service;
}

KeychainWirelessPassword::KeychainWirelessPassword(const String& networkName, const String& service,
                                                   const String& password)
    : KeychainWirelessPassword(networkName, service) {
    data_->password = password;
    data_->hasPassword = true;
}

KeychainWirelessPassword KeychainWirelessPassword::FromSecKeychainItemRef(const mac::KeychainItem& item) {
    KeychainWirelessPassword password;
    static_cast<KeychainPassword&>(password) = KeychainPassword::FromItem(item);
    return password;
}

// ---- Keychains ----

Keychain::InternalData::~InternalData() {
    mac::Keychain keychain;
    if (unlockedByUs && mac::Keychain::open(path.ToCFString(), &keychain) == 0)
        keychain.lock();
}

Keychain::Keychain(const String& path, std::int32_t owner) {
    InternalData& data = data_.Create();
    if (Io::FileExists(path))
        data.path = path;
    data.owner = owner;
}

Keychain Keychain::UserKeychain() {
    return UserKeychain(String());
}

Keychain Keychain::UserKeychain(const String& userName) {
    const std::string name = userName.IsEmpty() ? mac::UserIds::loginName() : Utf8(userName);
    const std::optional<mac::PasswordEntry> entry = mac::UserIds::byName(name);
    if (!entry)
        return Keychain();
    return Keychain(Io::CombinePath(String::FromCFString(entry->home), Text("/Library/Keychains/login.keychain")),
                    entry->userID);
}

Keychain Keychain::SystemKeychain() {
    return Keychain(Text(kSystemKeychainPath), 0);
}

Keychain Keychain::FromPath(const String& path, const String& userName) {
    const std::optional<mac::PasswordEntry> entry = mac::UserIds::byName(Utf8(userName));
    return entry ? Keychain(path, entry->userID) : Keychain();
}

const String& Keychain::GetPath() const {
    static const String none;
    return data_.IsNull() ? none : data_->path;
}

std::int32_t Keychain::GetOwner() const {
    return data_.IsNull() ? -1 : data_->owner;
}

String Keychain::GetOwnerName() const {
    const std::optional<mac::PasswordEntry> entry = mac::UserIds::byID(GetOwner());
    return entry ? Text(entry->name.c_str()) : String();
}

bool Keychain::Open(mac::Keychain* keychain) const {
    const String& path = GetPath();
    return !path.IsEmpty() && path.IsAscii() && mac::Keychain::open(path.ToCFString(), keychain) == 0;
}

bool Keychain::GetStatus(std::uint32_t* status) const {
    mac::Keychain keychain;
    return Open(&keychain) && keychain.getStatus(status) == 0;
}

bool Keychain::IsReadable() const {
    std::uint32_t status = 0;
    return GetStatus(&status) && (status & mac::kSecReadPermStatus) != 0;
}

bool Keychain::IsWritable() const {
    std::uint32_t status = 0;
    return GetStatus(&status) && (status & mac::kSecWritePermStatus) != 0;
}

bool Keychain::IsLocked() const {
    std::uint32_t status = 0;
    return GetStatus(&status) && (status & mac::kSecUnlockStateStatus) == 0;
}

bool Keychain::Unlock() {
    if (!IsLocked())
        return true;
    mac::Keychain keychain;
    if (!Open(&keychain) || keychain.unlockWithPrompt() != 0)
        return false;
    data_->unlockedByUs = true;
    return true;
}

bool Keychain::Lock() {
    if (IsLocked())
        return true;
    mac::Keychain keychain;
    if (!Open(&keychain) || keychain.lock() != 0)
        return false;
    data_->unlockedByUs = false;
    return true;
}

bool Keychain::IsSystemKeychain() const {
    return GetPath().Equals(Text(kSystemKeychainPath));
}

std::vector<KeychainPassword> Keychain::Find(const mac::KeychainAttributes& attributes) const {
    std::vector<KeychainPassword> found;
    mac::Keychain keychain;
    std::vector<mac::KeychainItem> items;
    if (!Open(&keychain) || keychain.search(attributes, &items) != 0)
        return found;
    for (const mac::KeychainItem& item : items) {
        KeychainPassword password = KeychainPassword::FromItem(item);
        if (!password.GetLabel().IsEmpty())
            found.push_back(password);
    }
    return found;
}

std::vector<KeychainWirelessPassword> Keychain::FindWirelessPasswords() const {
    std::vector<KeychainWirelessPassword> found;
    mac::Keychain keychain;
    std::vector<mac::KeychainItem> items;
    if (!Open(&keychain) || keychain.search({{kDescription, kAirPortPasswordKind}}, &items) != 0)
        return found;
    for (const mac::KeychainItem& item : items) {
        KeychainWirelessPassword password = KeychainWirelessPassword::FromSecKeychainItemRef(item);
        if (!password.IsEmpty())
            found.push_back(password);
    }
    return found;
}

KeychainWirelessPassword Keychain::FindWirelessPassword(const String& networkName) const {
    mac::Keychain keychain;
    std::vector<mac::KeychainItem> items;
    if (Open(&keychain) &&
        keychain.search({{kLabel, Utf8(networkName)}, {kDescription, kAirPortPasswordKind}}, &items) == 0) {
        for (const mac::KeychainItem& item : items) {
            KeychainWirelessPassword password = KeychainWirelessPassword::FromSecKeychainItemRef(item);
            if (!password.IsEmpty())
                return password;
        }
    }
    return KeychainWirelessPassword();
}

std::vector<KeychainPassword> Keychain::FindPasswords() const {
    return Find({});
}

std::vector<KeychainPassword> Keychain::FindPasswords(const String& label) const {
    return Find({{kLabel, Utf8(label)}});
}

bool Keychain::FindItem(const KeychainPassword& item, mac::Keychain* keychain, std::int64_t* itemID) const {
    if (item.GetLabel().IsEmpty() || !Open(keychain))
        return false;
    const mac::KeychainAttributes attributes = AttributesOf(item);
    std::vector<mac::KeychainItem> items;
    if (keychain->search(attributes, &items) != 0)
        return false;
    for (const mac::KeychainItem& found : items) {
        if (!found.attributes.at(kLabel).empty()) {
            *itemID = found.id;
            return true;
        }
    }
    return false;
}

String Keychain::ReadPassword(const KeychainPassword& item) const {
    mac::Keychain keychain;
    std::int64_t id = 0;
    std::string secret;
    if (!FindItem(item, &keychain, &id) || keychain.copySecret(id, &secret) != 0)
        return String();
    return FromUtf8(secret);
}

bool Keychain::SavePassword(const KeychainPassword& item, const std::vector<String>& trustedPrograms) {
    if (item.GetLabel().IsEmpty() || !item.HasPassword() || !IsWritable())
        return false;
    const mac::KeychainAttributes attributes = AttributesOf(item);
    // A trusted program is one that exists; others are skipped.
    std::vector<std::string> trusted;
    for (const String& path : trustedPrograms)
        if (Io::FileExists(path) || Io::DirectoryExists(path))
            trusted.push_back(Utf8(path));
    mac::Keychain keychain;
    if (!Open(&keychain))
        return false;
    return AsOwner(GetOwner(), [&] {
        const mac::OSStatus status =
            keychain.createGenericPassword(attributes, Utf8(item.GetPassword()), Utf8(item.GetLabel()), trusted);
        if (status != 0)
            Trace(TraceLevelError, "Qel::Keychain::SavePassword - Create SecKeychain failed: %1", status);
        return status == 0;
    });
}

bool Keychain::DeletePassword(const KeychainPassword& item) {
    mac::Keychain keychain;
    std::int64_t id = 0;
    if (!FindItem(item, &keychain, &id))
        return true;
    if (IsLocked())
        return false;
    return AsOwner(GetOwner(), [&] {
        const mac::OSStatus status = keychain.deleteItem(id);
        if (status != 0)
            Trace(TraceLevelError, "Qel::Keychain::DeletePassword - Delete SecKeychain failed: %1", status);
        return status == 0;
    });
}

// ---- Operations ----

bool KeychainOperation::Run() {
    const char* format = operation == kSet      ? "KeychainOperation::SetPassword('%1')"
                         : operation == kRead   ? "KeychainOperation::GetPassword('%1')"
                         : operation == kDelete ? "KeychainOperation::DeletePassword('%1')"
                                                : nullptr;
    if (!format) {
        Trace(TraceLevelError, "KeychainOperation(%1) is not a valid operation!", operation);
        return false;
    }
    const String name = String::Format(Text(format), networkName);
    Keychain keychain = systemKeychain ? Keychain::SystemKeychain() : Keychain::UserKeychain();
    if (keychain.GetPath().IsEmpty()) {
        Trace(TraceLevelError, "%1: Could not open the %2 keychain!", name, systemKeychain ? "SYSTEM" : "USER");
        return false;
    }
    if (!keychain.Unlock()) {
        Trace(TraceLevelWarning, "%1: Could not unlock the %2 keychain for wireless password retrieval", name,
              keychain.IsSystemKeychain() ? "SYSTEM" : "USER");
        return false;
    }

    if (operation == kSet || operation == kDelete) {
        // At most as many rounds as there were items, and none after a round that removed nothing.
        auto count = [&] {
            std::size_t items = 0;
            for (const KeychainWirelessPassword& item : keychain.FindWirelessPasswords())
                items += item.GetLabel().Equals(networkName) ? 1 : 0;
            return items;
        };
        std::size_t remaining = count();
        for (std::size_t round = 0, rounds = remaining; round < rounds; ++round) {
            const KeychainWirelessPassword item = keychain.FindWirelessPassword(networkName);
            if (item.IsEmpty() || !keychain.DeletePassword(item))
                break;
            const std::size_t now = count();
            if (now >= remaining)
                break;
            remaining = now;
        }
    }
    if (operation == kDelete)
        return keychain.FindWirelessPassword(networkName).IsEmpty();

    if (operation == kSet) {
        std::vector<String> trusted;
        if (System::GetOsKind() == 5) {
            trusted.push_back(Text("/System/Library/PrivateFrameworks/Apple80211.framework/Versions/Current/Resources/"
                                   "AirPortNetworkPrefs.bundle/Contents/Resources/AirPortCfgTool"));
            trusted.push_back(Text("/usr/sbin/configd"));
        }
        for (const char* path :
             {"/System/Library/CoreServices/Apple80211Agent.app", "/Applications/System Preferences.app",
              "/System/Library/CoreServices/Menu Extras/AirPort.menu",
              "/System/Library/PrivateFrameworks/Apple80211.framework/Versions/Current/Resources/airport"})
            trusted.push_back(Text(path));
        trusted.push_back(
            Text(systemKeychain ? "/usr/libexec/airportd" : "/System/Library/CoreServices/SystemUIServer.app"));
        trusted.push_back(Io::GetExecutablePath());
        const KeychainWirelessPassword item(networkName, service ? *service : String(),
                                            password ? *password : String());
        return keychain.SavePassword(item, trusted);
    }

    const KeychainWirelessPassword item = keychain.FindWirelessPassword(networkName);
    if (item.IsEmpty())
        return false;
    const String secret = keychain.ReadPassword(item);
    if (secret.IsEmpty())
        return false;
    if (password)
        *password = secret;
    if (service)
        *service = item.GetService();
    return true;
}

bool KeychainOperation::SetPassword(const String& networkName, bool systemKeychain, const String& service,
                                    const String& password) {
    String serviceIn = service;
    String passwordIn = password;
    KeychainOperation operation{kSet, systemKeychain, networkName, &serviceIn, &passwordIn};
    return operation.Run();
}

bool KeychainOperation::SetPassword(const String& networkName, const String& service, const String& password) {
    const bool system = SetPassword(networkName, true, service, password);
    if (system)
        SetPassword(networkName, false, service, password);
    return system;
}

String KeychainOperation::GetPassword(bool systemKeychain, const String& networkName) {
    String service;
    String password;
    KeychainOperation operation{kRead, systemKeychain, networkName, &service, &password};
    return operation.Run() ? password : String();
}

String KeychainOperation::GetPassword(const String& networkName) {
    const String user = GetPassword(false, networkName);
    if (!user.IsEmpty() || mac::UserIds::effectiveUserID() != 0)
        return user;
    return GetPassword(true, networkName);
}

bool KeychainOperation::DeletePassword(bool systemKeychain, const String& networkName) {
    KeychainOperation operation{kDelete, systemKeychain, networkName, nullptr, nullptr};
    return operation.Run();
}

bool KeychainOperation::DeletePassword(const String& networkName) {
    const bool system = DeletePassword(true, networkName);
    if (system)
        DeletePassword(false, networkName);
    return system;
}

} // namespace Qel::MacOsX::Authorization
