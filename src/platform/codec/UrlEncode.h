#pragma once
// Percent-encoding of URL query values: only ASCII letters and digits stay as they are, the space is
// "%20" and every other byte, the unreserved "-", ".", "_" and "~" included, is "%" and two upper-case
// hex digits. The update check and the metrics sender build their URLs with it.

#include <string>

// text: NUL-terminated UTF-8 or ASCII (null gives the empty result); out is cleared first.
void UrlEncode(const char* text, std::string& out);

// The same for wide text, character by character: every character but an ASCII letter, digit or space
// up to U+00FF becomes "%" and the two hex digits of its code (U+00E9 is "%E9"); a character above
// U+00FF becomes its UTF-8 bytes, each escaped (U+20AC is "%E2%82%AC"), so that no two characters
// share an escape.
void UrlEncodeW(const wchar_t* text, std::wstring& out);
