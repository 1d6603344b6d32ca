#pragma once
// The simulator's own reading of SOAP requests (on expat). It shares nothing with the system's
// writers and readers, so a fault in them shows as a failed exchange instead of hiding.

#include <optional>
#include <string>
#include <string_view>

#include "mac/Value.h"

namespace simmaker {

inline constexpr const char* kSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

// One SOAP request: the element inside the envelope's Body and its members.
struct SoapMessage {
    std::string method; // local name of the element inside Body
    std::string namespaceUri;
    // Child elements by local name: text for a leaf ("" when empty), a dictionary for an element
    // with children; a name that repeats among siblings holds an array of them, in order.
    mac::Value members;
};

// Reads a SOAP 1.1 envelope. On failure returns nothing with a short reason ("malformed XML: ...",
// "not a SOAP envelope", "no SOAP body", "empty SOAP body", ...).
std::optional<SoapMessage> readSoap(std::string_view body, std::string* error);

} // namespace simmaker
