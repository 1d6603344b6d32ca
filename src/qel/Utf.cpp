// UTF-8 decoding and encoding. Results go into blocks of exactly their size, so each direction
// measures first: text to bytes by a branch-free length sum; bytes to text by a quick count that is
// exact for well-formed UTF-8, checked by the decoder, which asks for the exact (slower) count only
// when the input turns out to be malformed. Runs of ASCII take a 16-byte path where SSE2 exists.

#include "qel/Utf.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qel::Internal {

namespace {

inline bool IsContinuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// Writes units and refuses to go past its end; counting needs no sink of its own (see CountUtf8Decoded).
struct Filler {
    char16_t* out;
    char16_t* end;

    bool Unit(char16_t u) {
        if (out == end)
            return false;
        *out++ = u;
        return true;
    }
    bool Pair(char16_t high, char16_t low) {
        if (end - out < 2)
            return false;
        out[0] = high;
        out[1] = low;
        out += 2;
        return true;
    }
};

struct Counter {
    std::int64_t count = 0;
    bool Unit(char16_t) {
        ++count;
        return true;
    }
    bool Pair(char16_t, char16_t) {
        count += 2;
        return true;
    }
};

// Copies a run of ASCII without zero bytes; answers how many bytes it took (0 when none).
inline std::size_t CopyAsciiRun(const std::uint8_t* s, std::size_t n, Filler& sink) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 16 && sink.end - sink.out >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (_mm_movemask_epi8(v) != 0 || _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sink.out), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sink.out + 8), _mm_unpackhi_epi8(v, zero));
        sink.out += 16;
        i += 16;
    }
#endif
    return i;
}

inline std::size_t CopyAsciiRun(const std::uint8_t*, std::size_t, Counter&) {
    return 0;
}

// The decoding rule, shared by the exact count and the fill. False when the sink refused a unit.
template <typename Sink> inline bool Decode(const std::uint8_t* s, std::size_t n, Sink& sink) {
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = s[i];
        if (b < 0x80) {
            i += CopyAsciiRun(s + i, n - i, sink);
            for (; i < n && s[i] < 0x80; ++i) {
                if (!sink.Unit(s[i] != 0 ? char16_t(s[i]) : char16_t(0xFFFD)))
                    return false;
            }
            continue;
        }
        if (b >= 0xC2 && b < 0xE0) {
            if (i + 1 < n && IsContinuation(s[i + 1])) {
                if (!sink.Unit(static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F))))
                    return false;
                i += 2;
                continue;
            }
        } else if (b >= 0xE0 && b < 0xF0) {
            if (i + 2 < n && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2])) {
                const std::uint32_t c = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
                if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF) && c <= 0xFFFD && (c < 0xFDD0 || c > 0xFDEF)) {
                    if (!sink.Unit(static_cast<char16_t>(c)))
                        return false;
                    i += 3;
                    continue;
                }
            }
        } else if (b >= 0xF0 && b < 0xF5) {
            if (i + 3 < n && IsContinuation(s[i + 1]) && IsContinuation(s[i + 2]) && IsContinuation(s[i + 3])) {
                const std::uint32_t c =
                    ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
                if (c >= 0x10000 && c <= 0x10FFFF && (c & 0xFFFF) <= 0xFFFD) {
                    if (!sink.Pair(static_cast<char16_t>((c >> 10) + 0xD7C0),
                                   static_cast<char16_t>(0xDC00 + (c & 0x3FF))))
                        return false;
                    i += 4;
                    continue;
                }
            }
        }
        // Continuation bytes, C0 and C1 (always overlong), bytes that start no sequence and every
        // rejected sequence: one replacement per byte.
        if (!sink.Unit(0xFFFD))
            return false;
        ++i;
    }
    return true;
}

} // namespace

std::int64_t QuickCountUtf8Units(const std::uint8_t* bytes, std::size_t length) noexcept {
    // One unit per byte that is no continuation byte, and one more for each four-byte lead.
    std::int64_t continuations = 0;
    std::int64_t fourByteLeads = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i continuationBits = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i continuationValue = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i fourByteLead = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i zero = _mm_setzero_si128();
    while (length - i >= 16) {
        // Byte lanes count at most 255 before they are summed.
        __m128i continuationLanes = zero;
        __m128i leadLanes = zero;
        for (int k = 0; k < 255 && length - i >= 16; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            continuationLanes =
                _mm_sub_epi8(continuationLanes, _mm_cmpeq_epi8(_mm_and_si128(v, continuationBits), continuationValue));
            leadLanes = _mm_sub_epi8(leadLanes, _mm_cmpeq_epi8(_mm_max_epu8(v, fourByteLead), v));
        }
        const __m128i c = _mm_sad_epu8(continuationLanes, zero);
        const __m128i l = _mm_sad_epu8(leadLanes, zero);
        continuations += _mm_cvtsi128_si32(c) + _mm_cvtsi128_si32(_mm_srli_si128(c, 8));
        fourByteLeads += _mm_cvtsi128_si32(l) + _mm_cvtsi128_si32(_mm_srli_si128(l, 8));
    }
#endif
    for (; i < length; ++i) {
        continuations += IsContinuation(bytes[i]) ? 1 : 0;
        fourByteLeads += bytes[i] >= 0xF0 ? 1 : 0;
    }
    return static_cast<std::int64_t>(length) - continuations + fourByteLeads;
}

std::int64_t CountUtf8Decoded(const std::uint8_t* bytes, std::size_t length) noexcept {
    Counter sink;
    Decode(bytes, length, sink);
    return sink.count;
}

bool DecodeUtf8Exactly(const std::uint8_t* bytes, std::size_t length, char16_t* out, std::int64_t count) noexcept {
    Filler sink{out, out + count};
    return Decode(bytes, length, sink) && sink.out == sink.end;
}

std::int64_t Utf8LengthOfUnits(const char16_t* units, std::int32_t count) noexcept {
    // Well-formed units: 1, 2 or 3 bytes each, and a surrogate pair four, two for each half.
    std::int64_t total = 3 * static_cast<std::int64_t>(count);
    std::int32_t i = 0;
#if defined(__SSE2__)
    const __m128i below80 = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i below800 = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    while (count - i >= 8) {
        // Each lane adds -2..0 per round; 8192 rounds stay inside a signed 16-bit lane.
        __m128i lanes = zero;
        for (int k = 0; k < 8192 && count - i >= 8; ++k, i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i high5 = _mm_and_si128(v, below800);
            lanes = _mm_add_epi16(lanes, _mm_cmpeq_epi16(_mm_and_si128(v, below80), zero));
            lanes = _mm_add_epi16(lanes, _mm_cmpeq_epi16(high5, zero));
            lanes = _mm_add_epi16(lanes, _mm_cmpeq_epi16(high5, surrogate));
        }
        __m128i sums = _mm_madd_epi16(lanes, ones);
        sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 8));
        sums = _mm_add_epi32(sums, _mm_srli_si128(sums, 4));
        total += _mm_cvtsi128_si32(sums);
    }
#endif
    for (; i < count; ++i) {
        const std::uint32_t u = units[i];
        total -= (u < 0x80) + (u < 0x800) + ((u & 0xF800) == 0xD800);
    }
    return total;
}

void EncodeUtf8(const char16_t* units, std::int32_t count, std::uint8_t* out) noexcept {
    std::int32_t i = 0;
    while (i < count) {
        const std::uint32_t u = units[i];
        if (u < 0x80) {
#if defined(__SSE2__)
            const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
            const __m128i zero = _mm_setzero_si128();
            while (count - i >= 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), zero)) != 0xFFFF)
                    break;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
                out += 8;
                i += 8;
            }
#endif
            for (; i < count && units[i] < 0x80; ++i)
                *out++ = static_cast<std::uint8_t>(units[i]);
        } else if (u < 0x800) {
            out[0] = static_cast<std::uint8_t>(0xC0 | (u >> 6));
            out[1] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
            out += 2;
            ++i;
        } else if ((u & 0xFC00) == 0xD800 && i + 1 < count) {
            const std::uint32_t c = u * 0x400 + units[i + 1] - 0x35FDC00;
            out[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
            out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
            out[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
            out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
            out += 4;
            i += 2;
        } else {
            out[0] = static_cast<std::uint8_t>(0xE0 | (u >> 12));
            out[1] = static_cast<std::uint8_t>(0x80 | ((u >> 6) & 0x3F));
            out[2] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
            out += 3;
            ++i;
        }
    }
}

} // namespace Qel::Internal
