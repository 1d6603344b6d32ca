#pragma once
// Base64 of the shared set-up logic (RFC 4648 alphabet, "=" padding, no line breaks). The decoder is
// tolerant: it skips every character outside the alphabet, stops at the first padding and accepts a
// missing final padding; the update check and the log-management request signer rely on that.

#include <cstddef>

// Encodes len bytes into out as NUL-terminated text. Returns 1, or 0 without touching out when
// outSize is less than 4 * ceil(len / 3) + 1.
int Base64Encode(const unsigned char* src, size_t len, char* out, size_t outSize);

// The four characters of one full group of three bytes.
void Base64EncodeBlock(const unsigned char in[3], char out[4]);

// Decodes NUL-terminated text into out. Returns the number of bytes written, or -1 when out has no room
// for the next group's bytes (the bytes already written stay).
int Base64Decode(const char* text, unsigned char* out, size_t outSize);

// 0 to 63, or -1 for a character outside the alphabet ("=" included).
int Base64CharValue(char c);

// The bytes (0 to 3) of one group of four characters; trailing "=" are padding, a "=" before an
// alphabet character makes the group worth nothing.
int Base64DecodeQuantum(const char in[4], unsigned char out[3]);
