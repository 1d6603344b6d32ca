#pragma once
// Qel::MacOsX::Authorization: keychains (the login user's, another user's or the System keychain),
// generic-password items, Wi-Fi network passwords named as the system's Wi-Fi components store them
// (the naming changed with Mac OS X 10.7), the KeychainOperation that sets, reads or deletes a
// network's Wi-Fi password, and raising and lowering the effective user and group ids. Failures show as
// false, empty text, an empty handle or an empty vector, and are traced; passwords are never traced.

#include "qel/RefCounted.h"
#include "qel/String.h"

#include "mac/Keychain.h"

#include <cstdint>
#include <vector>

namespace Qel::MacOsX::Authorization {

inline constexpr char kAirPortPasswordKind[] = "AirPort network password";
inline constexpr char kSystemKeychainPath[] = "/Library/Keychains/System.keychain";

class KeychainPassword {
public:
    struct InternalData {
        String label;
        String description;
        String account;
        String service;
        String password;
        bool hasPassword = false;
    };

    KeychainPassword();
    KeychainPassword(const String& label, const String& description, const String& account, const String& service);
    KeychainPassword(const String& label, const String& description, const String& account, const String& service,
                     const String& password);
    virtual ~KeychainPassword() = default;

    const String& GetLabel() const { return data_->label; }
    const String& GetDescription() const { return data_->description; }
    const String& GetAccount() const { return data_->account; }
    const String& GetService() const { return data_->service; }
    const String& GetPassword() const { return data_->password; }
    bool HasPassword() const { return data_->hasPassword; }

    // The four attributes of a found item (no secret).
    static KeychainPassword FromItem(const mac::KeychainItem& item);

protected:
    RefCounted<InternalData> data_;
};

class KeychainWirelessPassword : public KeychainPassword {
public:
    // Description "AirPort network password"; on 10.7 and later account "AirPort".
    KeychainWirelessPassword();
    // Label the network name; account the name (10.6 and earlier) or service
    // 'com.apple.network.wlan.ssid.' and the name (10.7 and later).
    explicit KeychainWirelessPassword(const String& networkName);
    // On 10.6 and earlier the service is the given one.
    KeychainWirelessPassword(const String& networkName, const String& service);
    KeychainWirelessPassword(const String& networkName, const String& service, const String& password);

    static KeychainWirelessPassword FromSecKeychainItemRef(const mac::KeychainItem& item);
    bool IsEmpty() const { return GetLabel().IsEmpty(); }
};

class Keychain {
public:
    struct InternalData {
        String path;
        std::int32_t owner = -1;
        bool unlockedByUs = false;
        // A keychain this library unlocked is locked again when its last handle goes.
        ~InternalData();
    };

    // An empty handle: no keychain.
    Keychain() = default;
    // Keeps the path only when the keychain file exists.
    Keychain(const String& path, std::int32_t owner);

    static Keychain UserKeychain();
    static Keychain UserKeychain(const String& userName);
    static Keychain SystemKeychain();
    static Keychain FromPath(const String& path, const String& userName);

    const String& GetPath() const;
    std::int32_t GetOwner() const;
    String GetOwnerName() const;
    bool GetStatus(std::uint32_t* status) const;
    bool IsReadable() const;
    bool IsWritable() const;
    bool IsLocked() const;
    bool Unlock();
    bool Lock();
    bool IsSystemKeychain() const;

    std::vector<KeychainWirelessPassword> FindWirelessPasswords() const;
    KeychainWirelessPassword FindWirelessPassword(const String& networkName) const;
    std::vector<KeychainPassword> FindPasswords() const;
    std::vector<KeychainPassword> FindPasswords(const String& label) const;
    String ReadPassword(const KeychainPassword& item) const;
    bool SavePassword(const KeychainPassword& item, const std::vector<String>& trustedPrograms);
    bool DeletePassword(const KeychainPassword& item);

private:
    bool Open(mac::Keychain* keychain) const;
    std::vector<KeychainPassword> Find(const mac::KeychainAttributes& attributes) const;
    // The item the password names (label, and its non-empty description, account and service).
    bool FindItem(const KeychainPassword& item, mac::Keychain* keychain, std::int64_t* itemID) const;

    RefCounted<InternalData> data_;
};

struct KeychainOperation {
    static constexpr std::int32_t kRead = 0;
    static constexpr std::int32_t kSet = 1;
    static constexpr std::int32_t kDelete = -1;

    std::int32_t operation = kRead;
    bool systemKeychain = false;
    String networkName;
    // In for set on 10.6 and earlier, out for read.
    String* service = nullptr;
    // In for set, out for read.
    String* password = nullptr;

    bool Run();

    static bool SetPassword(const String& networkName, bool systemKeychain, const String& service,
                            const String& password);
    // The System keychain, then, when that succeeded, the user's; the System keychain's result.
    static bool SetPassword(const String& networkName, const String& service, const String& password);
    static String GetPassword(bool systemKeychain, const String& networkName);
    // The user's keychain, then, running as root, the System keychain.
    static String GetPassword(const String& networkName);
    static bool DeletePassword(bool systemKeychain, const String& networkName);
    static bool DeletePassword(const String& networkName);
};

bool IsRunningAsRoot();
bool ElevateToRoot();
bool UnelevateToUser();

} // namespace Qel::MacOsX::Authorization
