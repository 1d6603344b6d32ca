/*
 * Decides whether a bundle still matches its signature, and whether two bundles carry the same
 * signing identity. VerifyBundleSignature reads the recorded property list, finds the identity's
 * public key in WorldState, digests the bundle afresh and compares the result with the record
 * before checking the Ed25519 signature over it. The running application goes through the same
 * check, and its identity is then compared. A check stops at its first failure and writes the
 * reason to why, which must not be null.
 */
#include "mac/CodeSignature.h"

#include "mac/Bundle.h"
#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "text/Hex.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace mac {

namespace fs = std::filesystem;

namespace {

// None when the file cannot be opened, a read fails or the digest fails. An empty file is no
// failure: it has the SHA-256 of zero bytes.
std::optional<std::string> fileDigest(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    ContentDigest digest;
    char buffer[16384];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and puts the stream in a failed state, yet its
        // bytes count: a file of 20000 bytes arrives as 16384 and then 3616.
        if (in.gcount() > 0)
            digest.add(buffer, static_cast<std::size_t>(in.gcount()));
    }
    std::string hex = digest.hex();
    // Reaching the end sets only the eof and fail bits; bad() singles out a real read error, which
    // would otherwise yield the digest of a truncated file.
    if (in.bad() || hex.empty())
        return std::nullopt;
    return hex;
}

// A key of the wrong length gives no key object and so fails here. No digest is named in the
// set-up because Ed25519 does its own hashing and takes the whole message in one call.
bool verifyEd25519(const Data& publicKey, const std::string& message, const Data& signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()), EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL answers 1 for a valid signature and 0 or a negative number otherwise, so a plain
    // truth test would accept errors.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

} // namespace

// A failed allocation or set-up leaves ok_ false, which turns the later calls into failures
// instead of uses of a null context.
ContentDigest::ContentDigest() : context_(EVP_MD_CTX_new()) {
    ok_ = context_ && EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr) == 1;
}

ContentDigest::~ContentDigest() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

// ok_ stays false after a failure, so a caller may ignore this result and look only at whether
// hex() is empty.
bool ContentDigest::add(const char* bytes, std::size_t size) {
    ok_ = ok_ && EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes, size) == 1;
    return ok_;
}

std::string ContentDigest::hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok_ || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), md, &length) != 1)
        return {};
    // Finalising ends the context's use, so a second hex() answers empty and a later add() answers
    // false.
    ok_ = false;
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high four bits come first, so the byte 0xA7 is written as "a7".
        hex += text::hexDigit(md[i] >> 4, text::HexCase::Lower);
        hex += text::hexDigit(md[i], text::HexCase::Lower);
    }
    return hex;
}

// Both outputs are emptied at the start and filled during the walk, so after a failure they may
// hold part of the bundle.
bool CollectSignedItems(const std::string& hostBundlePath, Value* files, Value* links, std::string* why) {
    *files = Value(Dictionary{});
    *links = Value(Dictionary{});
    const fs::path bundle(hostBundlePath);
    std::error_code ec;
    // symlink_status does not follow links, so a bundle path that is itself a link to a folder is
    // refused.
    if (!fs::is_directory(fs::symlink_status(bundle, ec))) {
        *why = "the bundle is not a folder";
        return false;
    }
    // Without the follow option the walk does not enter linked folders, and a folder it may not
    // read is an error rather than being skipped.
    fs::recursive_directory_iterator it(bundle, fs::directory_options::none, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(bundle);
        const std::string name = relative.generic_string();
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        if (name == kCodeSignatureFolder) {
            // The signature file cannot contain its own digest, so this folder is neither recorded
            // nor entered.
            it.disable_recursion_pending();
            continue;
        }
        if (fs::is_symlink(status)) {
            links->set(name, Value(fs::read_symlink(it->path(), ec).string()));
        } else if (fs::is_regular_file(status)) {
            auto digest = fileDigest(it->path());
            if (!digest) {
                *why = "cannot read \"" + name + "\"";
                return false;
            }
            files->set(name, Value(*digest));
        } else if (!fs::is_directory(status)) {
            *why = "\"" + name + "\" is neither a file, a folder nor a link";
            return false;
        }
    }
    // A failed increment also ends the loop, so this test tells a broken walk from a complete one.
    if (ec) {
        *why = "cannot walk the bundle: " + ec.message();
        return false;
    }
    return true;
}

// Signer and checker must build this text byte for byte alike, including the order in which the
// dictionaries are walked; changing the format invalidates existing signatures. Identity "A" with
// one file "x" gives "identity A", a newline, "file x", a zero byte, the digest and a newline. A
// path cannot contain a zero byte, so that byte marks where the name ends.
std::string CodeSignatureMessage(const std::string& identity, const Value& files, const Value& links) {
    std::string message = "identity " + identity + "\n";
    for (const auto& [name, digest] : files.dictionaryValue())
        message += "file " + name + '\0' + digest.asString() + "\n";
    for (const auto& [name, target] : links.dictionaryValue())
        message += "link " + name + '\0' + target.asString() + "\n";
    return message;
}

std::optional<std::string> VerifyBundleSignature(const std::string& bundleMacPath, std::string* why,
                                                 Value* signedFiles) {
    std::string error;
    auto host = PlatformRoot::tryMap(bundleMacPath, &error);
    if (!host) {
        *why = error;
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path signatureFile = *host / kCodeSignatureFile;
    // A link in place of the signature file is not followed and counts as unsigned.
    if (!fs::is_regular_file(fs::symlink_status(signatureFile, ec))) {
        *why = "the bundle is not signed";
        return std::nullopt;
    }
    auto signature = readPlistFile(signatureFile);
    if (!signature || !(*signature)["Identity"].isString() || !(*signature)["Signature"].isData()) {
        *why = "the signature is unreadable";
        return std::nullopt;
    }
    const std::string identity = (*signature)["Identity"].asString();
    // The bundle supplies only the name of the identity; the key comes from the world document. An
    // identity with no data value there is rejected.
    const Value key = WorldState::read(kCodeSigningDocument)["Identities"][identity];
    if (!key.isData()) {
        *why = "the identity \"" + identity + "\" is not trusted";
        return std::nullopt;
    }
    Value files, links;
    if (!CollectSignedItems(host->string(), &files, &links, why))
        return std::nullopt;
    // Comparing whole dictionaries catches a file or link that was added, removed or changed, and
    // lets why tell altered contents from a bad signature.
    if (files != (*signature)["Files"] || links != (*signature)["Links"]) {
        *why = "the bundle's contents differ from what was signed";
        return std::nullopt;
    }
    // The message is built from the values just collected, which by now equal the recorded ones,
    // so the signature is tied to what is on disk.
    if (!verifyEd25519(key.data(), CodeSignatureMessage(identity, files, links), (*signature)["Signature"].data())) {
        *why = "the signature does not verify";
        return std::nullopt;
    }
    // Filled only after every check has passed; on failure the caller's value is left untouched.
    if (signedFiles)
        *signedFiles = std::move(files);
    return identity;
}

// Each call verifies the running application's bundle anew, digesting all its signed files, so the
// cost grows with the size of the bundle.
bool IsRunningApplicationIdentity(const std::string& identity, std::string* why) {
    auto running = Bundle::main();
    std::string runningWhy;
    auto own = running ? VerifyBundleSignature(running->bundlePath(), &runningWhy) : std::nullopt;
    if (!own) {
        *why = "the running application's signature does not verify: " + runningWhy;
        return false;
    }
    // Both names go into the reason: the one asked about first, then the running application's
    // own.
    if (*own != identity) {
        *why = "signed by \"" + identity + "\", not by \"" + *own + "\"";
        return false;
    }
    return true;
}

// The given bundle is checked first; if that fails, the running application is not examined and
// why keeps the first reason.
bool HasSigningIdentityOfRunningApplication(const std::string& bundleMacPath, std::string* why) {
    auto identity = VerifyBundleSignature(bundleMacPath, why);
    return identity && IsRunningApplicationIdentity(*identity, why);
}

} // namespace mac
