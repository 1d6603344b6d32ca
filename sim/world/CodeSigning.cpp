#include "world/CodeSigning.h"

#include "mac/CodeSignature.h"
#include "mac/PlatformRoot.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace sim {

namespace fs = std::filesystem;

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

fs::path keyFile(const fs::path& root, const std::string& identity) {
    std::string name;
    for (char c : identity)
        name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return root / ".sim" / "codesign" / (name + ".pem");
}

KeyPtr loadOrMakeKey(const fs::path& root, const std::string& identity) {
    const fs::path file = keyFile(root, identity);
    if (FILE* in = std::fopen(file.c_str(), "rb")) {
        KeyPtr key(PEM_read_PrivateKey(in, nullptr, nullptr, nullptr), EVP_PKEY_free);
        std::fclose(in);
        if (!key)
            throw std::runtime_error("unreadable signing key " + file.string());
        return key;
    }
    EVP_PKEY* made = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1)
        throw std::runtime_error("cannot make a signing key");
    KeyPtr key(made, EVP_PKEY_free);
    if (!mac::PlatformRoot::makePrivateFolders(file.parent_path()))
        throw std::runtime_error("cannot make " + file.parent_path().string());
    FILE* out = std::fopen(file.c_str(), "wxb");
    if (!out || ::fchmod(fileno(out), 0600) != 0 ||
        PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        if (out)
            std::fclose(out);
        throw std::runtime_error("cannot write " + file.string());
    }
    std::fclose(out);

    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1)
        throw std::runtime_error("cannot read the public key");
    const fs::path document = root / ".sim" / "state" / (std::string(mac::kCodeSigningDocument) + ".plist");
    mac::Value trust = mac::readPlistFile(document).value_or(mac::Value(mac::Dictionary{}));
    if (!trust.isDictionary())
        trust = mac::Value(mac::Dictionary{});
    mac::Value identities = trust["Identities"].isDictionary() ? trust["Identities"] : mac::Value(mac::Dictionary{});
    identities.set(identity, mac::Value(mac::Data(raw, raw + length)));
    trust.set("Identities", identities);
    std::string error;
    if (!mac::writePlistFile(document, trust, mac::PlistFormat::Xml, &error, 0600))
        throw std::runtime_error("cannot write " + document.string() + ": " + error);
    return key;
}

} // namespace

void signBundle(const fs::path& root, const std::string& bundleMacPath, const std::string& identity) {
    KeyPtr key = loadOrMakeKey(root, identity);
    const fs::path bundle = root / fs::path(bundleMacPath).relative_path();
    mac::Value files, links;
    std::string why;
    if (!mac::CollectSignedItems(bundle.string(), &files, &links, &why))
        throw std::runtime_error("cannot sign " + bundleMacPath + ": " + why);
    const std::string message = mac::CodeSignatureMessage(identity, files, links);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1)
        throw std::runtime_error("cannot sign " + bundleMacPath);
    fs::create_directories(bundle / mac::kCodeSignatureFolder);
    mac::Value resources =
        mac::Value::dictionary({{"Identity", identity},
                                {"Files", files},
                                {"Links", links},
                                {"Signature", mac::Value(mac::Data(signature, signature + length))}});
    std::string error;
    if (!mac::writePlistFile(bundle / mac::kCodeSignatureFile, resources, mac::PlistFormat::Xml, &error, 0644))
        throw std::runtime_error("cannot write the signature of " + bundleMacPath + ": " + error);
}

void layoutCodeSigning(const mac::Value& section, const fs::path& root) {
    if (!section.isDictionary())
        return;
    const std::string identity = section["Identity"].asString();
    for (const mac::Value& bundle : section["Bundles"].arrayValue())
        signBundle(root, bundle.asString(), identity);
}

} // namespace sim
