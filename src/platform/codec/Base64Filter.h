#pragma once
// Base64 of data and strings through libcrypto's base64 filter: with new lines the filter breaks its
// output into lines of 64 characters, each ended by a line feed, and expects such lines on input.
// Nothing here fails visibly: empty data encodes to the empty text, and undecodable text gives the
// bytes the filter produced before it, possibly none.

#include <cstdint>
#include <string>
#include <vector>

namespace Base64Encoding {

std::string encodeBase64(const std::vector<uint8_t>& data);
std::string encodeBase64WithNewLines(const std::vector<uint8_t>& data, bool newLines);

} // namespace Base64Encoding

namespace Base64Decoding {

std::vector<uint8_t> decodeBase64(const std::string& text);
std::vector<uint8_t> decodeBase64WithNewLines(const std::string& text, bool newLines);

} // namespace Base64Decoding
