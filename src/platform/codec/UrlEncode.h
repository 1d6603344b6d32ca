#pragma once
// Percent-encoding of URL query values: only ASCII letters and digits stay as they are, the space is
// "%20" and every other byte, the unreserved "-", ".", "_" and "~" included, is "%" and two upper-case
// hex digits. The update check and the metrics sender build their URLs with it.

#include <string>

// text: NUL-terminated UTF-8 or ASCII (null gives the empty result); out is cleared first.
void UrlEncode(const char* text, std::string& out);

// The same for wide text, character by character: every character but an ASCII letter, digit or space
// becomes "%" and the two hex digits of its low 8 bits (U+00E9 is "%E9", U+0141 is "%41"). The maker's
// metrics service decodes its queries this way, so characters above U+00FF share the escapes of
// their low bytes.
void UrlEncodeW(const wchar_t* text, std::wstring& out);
