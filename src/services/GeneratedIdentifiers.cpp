#include "services/GeneratedIdentifiers.h"

#include "platform/log/TeskLog.h"
#include "platform/network/TeskLibNetworkHelpers.h"

#include <openssl/rand.h>

#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr const char kWirelessPasswordAlphabet[] = "abcdefghjkmnopqrstuvwxyzABCDEFGHJKLMNPQRTUVWXYZ2346789";
constexpr const char kAlphanumericAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr const char kSerialNumberCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kWirelessPasswordLength = 10;

// A uniform index below count: 32-bit draws at or above the largest multiple of count are drawn
// again, so no index is more likely than another.
std::optional<std::size_t> randomIndex(std::size_t count) {
    if (count == 0)
        return std::nullopt;
    const std::uint64_t range = std::uint64_t{1} << 32;
    const std::uint64_t limit = range - range % count;
    for (;;) {
        std::uint32_t draw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1) {
            TeskLog(kTeskLogError, "Could not draw random bytes");
            return std::nullopt;
        }
        if (draw < limit)
            return static_cast<std::size_t>(draw % count);
    }
}

template <std::size_t N> std::string drawFrom(const char (&alphabet)[N], int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        std::optional<std::size_t> index = randomIndex(N - 1);
        if (!index)
            return {};
        out.push_back(alphabet[*index]);
    }
    return out;
}

std::string randomWord(const std::vector<std::string>& words) {
    std::optional<std::size_t> index = randomIndex(words.size());
    return index ? words[*index] : std::string();
}

} // namespace

std::string GenerateGUID() {
    std::string guid = NewUUIDString();
    TeskLog(kTeskLogVerbose, "Generated GUID: %@", guid);
    return guid;
}

std::string MakeRandomWordPair(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    return randomWord(first) + randomWord(second);
}

std::string MakeRandomWirelessPassword() {
    return drawFrom(kWirelessPasswordAlphabet, kWirelessPasswordLength);
}

std::string MakeRandomString(int length) {
    return drawFrom(kAlphanumericAlphabet, length);
}

bool SSIDWithSNSuffixHelper::hasSerialNumberSuffixOfLength(const std::string& text, unsigned n) {
    // The allowed characters are ASCII, so the last n bytes decide even for other text: a byte of a
    // longer character among them makes the answer false, as its character would.
    if (text.size() < n)
        return false;
    for (std::size_t i = text.size() - n; i < text.size(); ++i)
        if (text[i] == '\0' || !std::strchr(kSerialNumberCharacters, text[i]))
            return false;
    return true;
}
