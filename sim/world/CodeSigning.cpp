/*
 * Signs bundle folders with Ed25519 keys kept as PEM files in the root's state folder. The entry
 * points get the identity's key through signingKey, which also publishes its public half, and hand
 * folders to signFolder, which collects the files and links, signs a message made from them and
 * writes the result into the bundle. For packages the entries are first unpacked into a scratch
 * folder, and the signature file is then copied back into the entries, so signPackages has to run
 * before the archives are built.
 */
#include "world/CodeSigning.h"

#include "mac/CodeSignature.h"
#include "mac/PlatformRoot.h"
#include "world/Files.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace fs = std::filesystem;

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Characters that are neither letters nor digits become "_", so an identity holding "/" or ".."
// cannot lead out of the folder: "Tarvolk Systems" gives Tarvolk_Systems.pem.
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
        // A key file that opens but does not parse is an error, not a reason to make a new key: a
        // new key would no longer match the signatures made with the old one.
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
    // With "x" the open fails when the file exists, so a key that is there but could not be opened
    // above is not overwritten. The mode is narrowed before the key is written, so its bytes never
    // lie in a file others may read.
    FILE* out = std::fopen(file.c_str(), "wxb");
    if (!out || ::fchmod(fileno(out), 0600) != 0 ||
        PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        if (out)
            std::fclose(out);
        throw std::runtime_error("cannot write " + file.string());
    }
    std::fclose(out);
    return key;
}

// Publishes the identity's public key in the "CodeSigning" document, which the check trusts. Done on
// every use, so a relayout that rewrote the document from the world still trusts a key kept from before.
void publishKey(const fs::path& root, const std::string& identity, EVP_PKEY* key) {
    // A raw Ed25519 public key is 32 bytes; length goes in as the room in the buffer and comes
    // back as the bytes written.
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &length) != 1)
        throw std::runtime_error("cannot read the public key");
    const fs::path document = root / ".sim" / "state" / (std::string(mac::kCodeSigningDocument) + ".plist");
    // A document that is missing, unreadable or no dictionary counts as empty; otherwise its other
    // members and identities are kept, since only this identity's entry is set.
    mac::Value trust(mac::Dictionary{});
    if (auto read = mac::readPlistFile(document); read && read->isDictionary())
        trust = std::move(*read);
    mac::Value identities = trust["Identities"].isDictionary() ? trust["Identities"] : mac::Value(mac::Dictionary{});
    // The same key is already published, so the document is not written again.
    if (identities[identity] == mac::Value(mac::Data(raw, raw + length)))
        return;
    identities.set(identity, mac::Value(mac::Data(raw, raw + length)));
    trust.set("Identities", identities);
    std::string error;
    if (!mac::writePlistFile(document, trust, mac::PlistFormat::Xml, &error, 0600))
        throw std::runtime_error("cannot write " + document.string() + ": " + error);
}

KeyPtr signingKey(const fs::path& root, const std::string& identity) {
    KeyPtr key = loadOrMakeKey(root, identity);
    publishKey(root, identity, key.get());
    return key;
}

// Signs the bundle folder at a host path; what reads the signature names the bundle.
void signFolder(const fs::path& bundle, const std::string& name, const std::string& identity, EVP_PKEY* key) {
    mac::Value files, links;
    std::string why;
    if (!mac::CollectSignedItems(bundle.string(), &files, &links, &why))
        throw std::runtime_error("cannot sign " + name + ": " + why);
    const std::string message = mac::CodeSignatureMessage(identity, files, links);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    // Ed25519 hashes the message itself, so no digest is named and the whole message is signed in
    // a single call. The signature is 64 bytes.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1)
        throw std::runtime_error("cannot sign " + name);
    // Made only after the items were collected, so that a first signing does not find its own
    // signature folder among them.
    fs::create_directories(bundle / mac::kCodeSignatureFolder);
    mac::Value resources =
        mac::Value::dictionary({{"Identity", identity},
                                {"Files", files},
                                {"Links", links},
                                {"Signature", mac::Value(mac::Data(signature, signature + length))}});
    std::string error;
    if (!mac::writePlistFile(bundle / mac::kCodeSignatureFile, resources, mac::PlistFormat::Xml, &error, 0644))
        throw std::runtime_error("cannot write the signature of " + name + ": " + error);
}

} // namespace

void signBundle(const fs::path& root, const std::string& bundleMacPath, const std::string& identity) {
    KeyPtr key = signingKey(root, identity);
    // relative_path drops the leading "/". Without it, joining an absolute path would discard the
    // root: "/Applications/X.app" has to become Applications/X.app below the root.
    signFolder(root / fs::path(bundleMacPath).relative_path(), bundleMacPath, identity, key.get());
}

mac::Value signPackages(const mac::Value& section, const mac::Value& files, const fs::path& root,
                        const fs::path& sourceFolder) {
    mac::Value out = files;
    // Without packages the files go back unchanged, before any key is made or published.
    if (!section.isDictionary() || section["Packages"].arrayValue().empty())
        return out;
    const std::string identity = section["Identity"].asString();
    KeyPtr key = signingKey(root, identity);
    const fs::path scratch = root / ".sim" / "codesign" / "package";
    for (const mac::Value& package : section["Packages"].arrayValue()) {
        const std::string name = package.asString();
        mac::Value file = out[name];
        mac::Value entries = file["Zip"];
        if (!entries.isDictionary())
            throw std::runtime_error("signed package " + name + " is not a Zip world file");
        // Emptied for each package, so files left from the package before or from a broken-off run
        // cannot get into this one's signature.
        fs::remove_all(scratch);
        if (!mac::PlatformRoot::makePrivateFolders(scratch))
            throw std::runtime_error("cannot make " + scratch.string());
        // Unpacks with the same content rules makeStoredZip uses, so the signature covers the
        // bytes the archive will later hold.
        writeZipEntries(entries, scratch, sourceFolder);
        // Every folder at the top of the archive is a bundle; its signature joins the archive.
        for (const auto& item : fs::directory_iterator(scratch)) {
            // Plain files and links at the top of the archive stay in it unsigned.
            if (!item.is_directory() || item.is_symlink())
                continue;
            const std::string top = item.path().filename().string();
            signFolder(item.path(), name + ": " + top, identity, key.get());
            const fs::path signatureFile = item.path() / mac::kCodeSignatureFile;
            std::ifstream in(signatureFile, std::ios::binary);
            if (!in)
                throw std::runtime_error("cannot read " + signatureFile.string());
            std::ostringstream read;
            read << in.rdbuf();
            const std::string bytes = read.str();
            // The trailing "/" marks a folder entry, whose content is not looked at. The signature
            // file follows as data, so it goes into the archive byte for byte as signFolder wrote
            // it.
            entries.set(top + "/" + mac::kCodeSignatureFolder + "/", "");
            entries.set(top + "/" + mac::kCodeSignatureFile, mac::Value(mac::Data(bytes.begin(), bytes.end())));
        }
        fs::remove_all(scratch);
        // file and entries are copies, so the signatures reach the result only through these two
        // calls.
        file.set("Zip", entries);
        out.set(name, file);
    }
    return out;
}

void layoutCodeSigning(const mac::Value& section, const fs::path& root) {
    if (!section.isDictionary())
        return;
    const std::string identity = section["Identity"].asString();
    // The identity is trusted even when no bundle of the root is signed here (packages were signed earlier).
    KeyPtr key = signingKey(root, identity);
    for (const mac::Value& bundle : section["Bundles"].arrayValue())
        signFolder(root / fs::path(bundle.asString()).relative_path(), bundle.asString(), identity, key.get());
}

} // namespace sim
