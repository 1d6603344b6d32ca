#pragma once
// The host names of the maker's redirect and log-management services, and the signature of a
// log-management request.

#include <string>

// The value of "{redirdomain}" in every redirect URL.
void GetRedirectHostName(std::wstring* out);
// The same characters as UTF-8, for libcurl.
void GetRedirectHostNameUTF8(std::string* out);
void GetLogManagementHostName(std::string* out);
// Base64 of the HMAC-SHA1 of every byte of the request under the signing key: 28 characters ending
// in "=". The out text is left empty when the key cannot be used.
void SignLogManagementRequest(const std::string& request, std::string* signature);
