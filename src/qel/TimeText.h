#pragma once
// A short ASCII text built in place: the time, duration, occurrence and zone texts are all a few dozen
// characters of digits and punctuation, written without a heap buffer and made into a String once.

#include "qel/String.h"

#include <cstdint>

namespace Qel::Internal {

class AsciiWriter {
public:
    void Put(char c) {
        if (length_ < kCapacity)
            text_[length_++] = c;
    }
    // The value as exactly count digits (the caller keeps it within them).
    void PutDigits(std::int64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (length_ + i < kCapacity)
                text_[length_ + i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        length_ = length_ + count < kCapacity ? length_ + count : kCapacity;
    }
    // A non-negative value without leading zeros.
    void PutNumber(std::int64_t value) {
        int count = 1;
        for (std::int64_t rest = value / 10; rest != 0; rest /= 10)
            ++count;
        PutDigits(value, count);
    }
    void PutText(const String& text) {
        for (std::int32_t i = 0; i < text.GetLength(); ++i)
            Put(static_cast<char>(text.GetCharAt(i)));
    }
    std::int32_t Length() const { return length_; }
    String ToString() const { return String::FromAscii(text_, length_); }

private:
    static constexpr std::int32_t kCapacity = 64;
    char text_[kCapacity];
    std::int32_t length_ = 0;
};

} // namespace Qel::Internal
