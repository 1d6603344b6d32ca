#pragma once
// The editing that text fields and text views share: UTF-8 text with a selection counted in characters (code
// points), typing over the selection and deleting backwards.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mac {

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// The number of characters (code points) of UTF-8 text.
std::size_t characterCount(std::string_view text);

struct EditedText {
    std::string text;
    TextRange selection;
};

// The range kept within text of `count` characters.
TextRange clampedRange(TextRange range, std::size_t count);
// The typed text in place of the selection, the caret after it.
EditedText replacingSelection(std::string_view text, TextRange selection, std::string_view typed);
// The selection removed, or the character before the caret; none when there is nothing to delete.
bool deletingBackward(std::string_view text, TextRange selection, EditedText& result);

// What a key-down's characters mean to an editor.
enum class TypedKey { Return, DeleteBackward, Ignored, Text };
TypedKey classifyTypedKey(std::string_view characters);

// What an editor does with each kind of typed key.
struct TypedKeyHandlers {
    std::function<void()> returnKey;
    std::function<void()> deleteBackward;
    std::function<void(std::string_view)> text;
};
// Calls the handler for the key's kind; ignored keys call none.
void handleTypedKey(std::string_view characters, const TypedKeyHandlers& handlers);

} // namespace mac
