#include "platform/util/RandomText.h"

#include "mac/Clock.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

const char kDigitsAndLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char kAmbiguous[] = "B8DO0I1S5UVZ2 ";

void seedFromClock() {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(mac::Clock::wallNow().time_since_epoch()).count();
    srandom(static_cast<unsigned>(static_cast<uint32_t>(seconds)));
}

char draw(long divisor, long limit) {
    long value = random() / divisor;
    if (value > limit)
        value = limit;
    return kDigitsAndLetters[value];
}

} // namespace

std::string RandomAlphanumericString(int count) {
    std::string result;
    if (count <= 0)
        return result;
    seedFromClock();
    result.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        result.push_back(draw(134217727, 15));
    return result;
}

std::string RandomUnambiguousString(int count) {
    std::string result;
    if (count <= 0)
        return result;
    seedFromClock();
    result.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        char c;
        do {
            c = draw(59652323, 35);
        } while (std::strchr(kAmbiguous, c) != nullptr);
        result.push_back(c);
    }
    return result;
}
