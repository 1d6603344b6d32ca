#pragma once
// The maker's redirect URLs and support pages: the expansion of URL templates ("{redirdomain}" the
// redirect host, "{lcid}" a language identifier, "{bt}" the build-type token) and the opening of
// such pages in the default browser with the stored language appended.

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* kWirelessPrinterSupportPageURL =
    "http://{redirdomain}/redir/support/fenro/lantrove/wirelessprinter";
inline constexpr const char* kProductRegistrationPageURL =
    "http://{redirdomain}/redir/fenro/lantrove/productregistration";

// "kqm".
std::string GetBuildTypeToken();

// Every "{redirdomain}" becomes the redirect host, every "{bt}" the build-type token and, when the
// LCID is not 0, every "{lcid}" the LCID in decimal. Literal and case-sensitive.
std::string ExpandRedirectURL(const std::string& urlTemplate, std::int32_t lcid);

// Appends "?lcid=" and the stored language preference (0 when none is stored) to the text, even
// when it holds a query already, puts the redirect host in place of "{redirdomain}" and asks the
// workspace to open the URL; a refusal is logged at Error. Answers whether it opened.
bool OpenRedirectURL(const std::string& url);
bool OpenRedirectURLWide(const std::wstring& url);
bool OpenWirelessPrinterSupportPage();
bool OpenProductRegistrationPage();

// The support site of the model's family; with a model name, the site's page for that model.
std::string GetSupportURL(const std::optional<std::string>& modelName);
bool OpenSupportURL(const std::optional<std::string>& modelName);
