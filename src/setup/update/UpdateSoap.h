#pragma once
// What the software and the firmware update exchanges share: the service URL, the one-line SOAP
// envelope, XML text for inserted values, the look-ups of the answer by qualified name, the
// unsigned decimal checksums, and one exchange sent with HTTPRequest and logged as the service's
// callers log it.
#include "platform/xml/XmlDocument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The update service's schema namespace (its host is a setting of the build).
#ifndef RS_UPDATE_SCHEMA_NAMESPACE
#define RS_UPDATE_SCHEMA_NAMESPACE "http://update.tarvolk.lan/schemas"
#endif
inline constexpr const char* kUpdateSchemaNamespace = RS_UPDATE_SCHEMA_NAMESPACE;
inline constexpr const char* kUpdateServiceURLTemplate = "http://{redirdomain}/redir/update/fenro/lantrove/?bt={bt}";
inline constexpr const char* kZeroGUID = "00000000-0000-0000-0000-000000000000";

// The update service's URL, expanded afresh at each call (LCID 0: no language is inserted).
std::string GetSoftwareUpdateURL();

// The text with &, < and > written as entities.
std::string UpdateXmlText(const std::string& text);
// <name>text</name> with the text escaped; an empty text gives the start tag directly followed by the end tag.
std::string UpdateXmlElement(const std::string& name, const std::string& text);
// The whole one-line message around the body's single request element (already written).
std::string UpdateSoapMessage(const std::string& requestElement);

// The first child element whose qualified name is exactly the name; null when there is none.
const XmlElement* FindChildElementNamed(const XmlElement* element, const std::string& name);
// The child's string value (its text); false when there is no such child.
bool GetChildElementStringValue(const XmlElement* element, const std::string& name, std::string* out);
// The leading decimal digits as an unsigned 32-bit number (wrapping as the platform's reader does);
// none when the text does not start with a digit.
std::optional<std::uint32_t> ParseLeadingUnsigned(const std::string& text);

// One POST of the message to the service. With a time-out above 0 it is the request's; the cancel
// question is asked after every slice. The answer's text, or none when the send failed.
std::optional<std::string> SendUpdateMessage(const std::string& message, double timeoutSeconds,
                                             std::function<bool()> cancelQuestion);
