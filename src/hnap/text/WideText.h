#pragma once
// Conversions between UTF-8 and the 32-bit wide text (UTF-32 in machine order) that the object layer
// and the set-up engine use. Both return a new buffer allocated with malloc: the caller frees it with
// free(). Callers pass the length including the terminating NUL so the result carries its own
// terminator; the buffers are zero-filled, so the result is terminated in any case.

#include <cstddef>

// n bytes of UTF-8 -> wide text, or null for text that is not valid UTF-8 (or exhausted memory).
// out, when given, receives the length in UTF-16 units (0 on failure).
wchar_t *Zek_UTF8ToWide(const char *text, size_t n, size_t *out);

// n wide characters -> UTF-8, or null when a character is not a Unicode scalar value.
// out, when given, receives the byte length of the converted characters (0 on failure).
char *Zek_WideToUTF8(const wchar_t *text, size_t n, size_t *out);
