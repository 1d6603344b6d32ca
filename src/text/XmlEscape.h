#pragma once
// XML escaping through an emitter, so the text can stream into a body or only be counted.

#include "text/Writers.h"

#include <cstddef>

namespace text {

// The entity of one of the five XML special characters (&quot; &amp; &apos; &lt; &gt;), or null.
const char* xmlEntity(char c);

// Emits the first length bytes of text with the five special characters replaced by their entities;
// returns the length of the escaped text. Every other byte passes unchanged. No emitter only counts.
size_t escapeXml(EmitFn emit, void* context, WriteFn writer, const char* text, size_t length);

} // namespace text
