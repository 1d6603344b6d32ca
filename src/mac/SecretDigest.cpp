#include "mac/SecretDigest.h"

#include "mac/ConfinedTree.h"
#include "mac/PlatformRoot.h"
#include "text/Hex.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mac {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kShownDigits = 12;

std::string hexOf(const unsigned char* bytes, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += text::hexDigit(bytes[i] >> 4, text::HexCase::Lower);
        out += text::hexDigit(bytes[i], text::HexCase::Lower);
    }
    return out;
}

std::string readSalt(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string randomSalt() {
    unsigned char random[kSaltBytes];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        throw std::runtime_error("no random bytes for a salt");
    return hexOf(random, sizeof random);
}

// The world's salt, made when it is missing: the first process to link its file in place wins and
// every other one reads that. Without a laid-out world (no state folder) the salt is this
// process's own and nothing is written.
std::string worldSalt() {
    const fs::path file = secretSaltFile();
    std::string salt = readSalt(file);
    if (salt.size() == 2 * kSaltBytes)
        return salt;
    std::error_code ec;
    if (!fs::is_directory(file.parent_path(), ec)) {
        static const std::string processSalt = randomSalt();
        return processSalt;
    }
    salt = randomSalt();
    FileDescriptor folder(::open(file.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::string temp = ".secret-salt." + std::to_string(::getpid()) + "." + salt.substr(0, 8);
    FileDescriptor out(
        folder ? ::openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1);
    if (!out)
        throw std::runtime_error("cannot make the world's salt in " + file.parent_path().string());
    const bool written = ::write(out.get(), salt.data(), salt.size()) == static_cast<ssize_t>(salt.size()) &&
                         ::fsync(out.get()) == 0 && out.close();
    // Linking fails when another process made the salt first; its salt is the world's then.
    if (written)
        ::linkat(folder.get(), temp.c_str(), folder.get(), file.filename().c_str(), 0);
    ::unlinkat(folder.get(), temp.c_str(), 0);
    salt = readSalt(file);
    if (salt.size() != 2 * kSaltBytes)
        throw std::runtime_error("the world's salt in " + file.string() + " cannot be read");
    return salt;
}

} // namespace

fs::path secretSaltFile() {
    return PlatformRoot::stateFolder() / "secret-salt";
}

std::string secretDigest(std::string_view secret) {
    const std::string salt = worldSalt();
    std::string material = salt;
    material.append(secret.data(), secret.size());
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(material.data(), material.size(), md, &length, EVP_sha256(), nullptr);
    return "sha256:" + hexOf(md, length).substr(0, kShownDigits);
}

} // namespace mac
