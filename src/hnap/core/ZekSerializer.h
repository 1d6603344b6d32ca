#pragma once
// Writes a message tree as the XML of one HNAP method element (what goes between the SOAP Body
// tags) and checks a tree against the schema. Both walk the schema table, so members come out and
// are checked in the order and with the counts the method definitions prescribe, whatever order
// they were filled in.

#include "hnap/core/ZekElementTree.h"
#include "hnap/core/ZekWriters.h"

#include <cstddef>
#include <cstdint>

// Writes the message element; returns the bytes produced (written, or only counted with
// lengthOnly). 0, and nothing written, when the message's element is no child of the SOAP Body.
// A non-null topLevelMarker (the exchange passes the message itself) makes an error response
// carry its Result alone.
size_t Zek_Serialize(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Struct* message,
                     const void* topLevelMarker);

// The same text with the value of every secret member replaced by Zek_SecretMask: the form of a
// message that may go into a log line.
size_t Zek_SerializeMasked(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Struct* message,
                           const void* topLevelMarker);

// One member as an element, placed by the schema row with the given index.
size_t Zek_SerializeElement(void* stream, Zek_WriteFn writer, bool lengthOnly, const Zek_Member* member, uint32_t row,
                            bool topLevel);

// True when the message carries the expected element, that element is a child of Body and the
// whole tree satisfies the schema; logs the first violation it names.
bool Zek_Validate(const Zek_Struct* message, Zek_Element expected);

// One struct against the child rows of its row, recursively.
bool Zek_ValidateStruct(const Zek_Struct* node, uint32_t row);
