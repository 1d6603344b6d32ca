/*
 * Reads RTF in one forward pass and builds an attributed string from it. The parser's main loop
 * tells braces, backslash sequences and plain bytes apart; braces push and pop a stack of group
 * states, and control words change the state on top. Characters from every source end in emit,
 * which sends them to the text, the font table or the colour table, or drops them, as the current
 * group's destination says. Text gathers in a run that is appended to the result when its
 * attributes change. Fonts and colours are looked up as text arrives, so the tables have to
 * precede the text that uses them.
 */
#include "mac/appkit/RtfReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "text/Hex.h"
#include "text/Utf8.h"

namespace mac {

namespace {

// The longest control word and numeric parameter the format allows.
constexpr std::size_t kMaximumControlWordLength = 32;
// Ten digits also keep the std::int64_t that gathers the number far from overflow: it reaches
// 9999999999 at most before it is clamped to int.
constexpr std::size_t kMaximumParameterDigits = 10;
// Text without a font size is 12 points (sizes are given in half points).
constexpr int kDefaultHalfPoints = 24;
constexpr std::string_view kDefaultFontName = "Helvetica";

// Windows-1252's characters for 0x80-0x9F; the other bytes are the Latin-1 characters of the same value.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

char32_t windows1252(unsigned char byte) {
    // Byte 0x93 reads entry 0x13 of the table, while 0xE9 lies outside the range and becomes
    // U+00E9 directly.
    if (byte >= 0x80 && byte < 0xA0)
        return kWindows1252High[byte - 0x80];
    return byte;
}

// Groups whose content is no text of the document, skipped whole even without "\*".
bool isSkippedDestination(std::string_view word) {
    // The match is exact and case-sensitive, and controlWord asks only for a word that may open a
    // destination, so the same word in the middle of a group hides nothing.
    static constexpr std::string_view kSkipped[] = {
        "stylesheet",   "info",       "pict",     "object",     "header",
        "headerl",      "headerr",    "headerf",  "footer",     "footerl",
        "footerr",      "footerf",    "footnote", "listtable",  "fldinst",
        "revtbl",       "rsidtbl",    "xmlnstbl", "themedata",  "colorschememapping",
        "latentstyles", "datastore",  "filetbl",  "annotation", "listoverridetable",
        "generator",    "nonshppict", "shp",
    };
    for (std::string_view skipped : kSkipped) {
        if (word == skipped)
            return true;
    }
    return false;
}

// Where emit sends the characters of a group. Skip drops them, and control words other than "\bin"
// have no effect there either.
enum class Destination { Text, FontTable, ColorTable, Skip };

// What a brace pair scopes. Opening a group copies the enclosing state and closing it drops the
// copy, so a change such as "\b" ends with its group without being undone by hand.
struct GroupState {
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = -1; // none: the default font
    int halfPoints = kDefaultHalfPoints;
    int color = 0; // 0: the automatic colour
    int unicodeSkip = 1;
    TextAlignment alignment = TextAlignment::Natural;
    WritingDirection direction = WritingDirection::Natural;
};

// Good for a single parse, since parse moves the result out and pos_ never goes back. It holds
// only a view of the data, which must outlive it.
class RtfParser {
public:
    explicit RtfParser(std::string_view data) : data_(data) {}

    // Any failure returns nothing, even when text has already been gathered; error then holds the
    // reason.
    std::optional<AttributedString> parse(std::string& error) {
        skipWhitespace();
        // Only looks ahead: pos_ stays on the brace, so the loop opens the document's group
        // through openGroup like any other and "\rtf" is then read as a word that changes nothing.
        if (!data_.substr(pos_).starts_with("{\\rtf")) {
            error = "The data is not RTF: it does not begin with \"{\\rtf\".";
            return std::nullopt;
        }
        while (pos_ < data_.size()) {
            const char c = data_[pos_];
            if (c == '{') {
                ++pos_;
                if (!openGroup(error))
                    return std::nullopt;
            } else if (c == '}') {
                ++pos_;
                if (!closeGroup(error))
                    return std::nullopt;
                if (groups_.empty())
                    break; // the document's group is closed; whatever follows it is not read
            } else if (c == '\\') {
                ++pos_;
                if (!controlSequence(error))
                    return std::nullopt;
            } else {
                ++pos_;
                if (c == '\r' || c == '\n')
                    continue;
                if (skipFallback())
                    continue;
                characterByte(static_cast<unsigned char>(c));
            }
        }
        if (!groups_.empty()) {
            error = "The RTF data ends inside a group (a \"}\" is missing).";
            return std::nullopt;
        }
        flushSurrogate();
        // The last run is still waiting here, because emit flushes only when the attributes
        // change.
        flushRun();
        return std::move(result_);
    }

private:
    // Needs an open group, since back() on an empty vector is undefined.
    GroupState& state() { return groups_.back(); }

    void skipWhitespace() {
        while (pos_ < data_.size() && (data_[pos_] == ' ' || data_[pos_] == '\t' || data_[pos_] == '\r' ||
                                       data_[pos_] == '\n' || data_[pos_] == '\f' || data_[pos_] == '\v'))
            ++pos_;
    }

    bool openGroup(std::string& error) {
        pendingSkip_ = 0;
        // The document's own group counts too, so 100 open groups are accepted and the 101st is
        // refused.
        if (static_cast<int>(groups_.size()) >= kRtfMaximumGroupDepth) {
            error = "The RTF groups are nested deeper than " + std::to_string(kRtfMaximumGroupDepth) + " levels.";
            return false;
        }
        // The destination is copied along with the style, so groups nested in a skipped group or
        // in a table keep that destination.
        groups_.push_back(groups_.empty() ? GroupState{} : groups_.back());
        groupStart_ = true;
        return true;
    }

    bool closeGroup(std::string& error) {
        pendingSkip_ = 0;
        if (groups_.empty()) {
            error = "The RTF data closes a group it never opened.";
            return false;
        }
        const Destination closing = state().destination;
        // A font entry may end with its group instead of a semicolon. After a semicolon fontEntry_
        // is already empty, and this records nothing more.
        if (closing == Destination::FontTable)
            finishFontEntry();
        groups_.pop_back();
        groupStart_ = false;
        return true;
    }

    // After a backslash.
    bool controlSequence(std::string& error) {
        if (pos_ >= data_.size()) {
            error = "The RTF data ends after a backslash.";
            return false;
        }
        if (groups_.empty()) {
            error = "The RTF data has a control word outside its group.";
            return false;
        }
        // Taken and cleared before the dispatch, so that of several sequences in a row only the
        // first after the brace can choose a skipped destination.
        const bool atGroupStart = groupStart_;
        groupStart_ = false;
        const char c = data_[pos_];
        if (isLetter(c))
            return controlWord(atGroupStart, error);
        ++pos_;
        switch (c) {
        case '\'': {
            // The length is tested first, so both digits lie inside the data when they are read.
            if (pos_ + 2 > data_.size() || text::hexDigitValue(data_[pos_]) < 0 ||
                text::hexDigitValue(data_[pos_ + 1]) < 0) {
                error = "The RTF data has a \"\\'\" escape without two hexadecimal digits.";
                return false;
            }
            // "\'e9" gives 14 * 16 + 9 = 233, which characterByte turns into U+00E9.
            const int byte = text::hexDigitValue(data_[pos_]) * 16 + text::hexDigitValue(data_[pos_ + 1]);
            pos_ += 2;
            if (!skipFallback())
                characterByte(static_cast<unsigned char>(byte));
            return true;
        }
        case '*':
            // An optional destination: its group is skipped whole, whatever its word.
            if (atGroupStart)
                state().destination = Destination::Skip;
            return true;
        case '\\':
        case '{':
        case '}':
            if (!skipFallback())
                character(static_cast<unsigned char>(c));
            return true;
        // U+00A0 is the no-break space; "\_" below gives U+2011, the non-breaking hyphen.
        case '~':
            if (!skipFallback())
                character(0x00A0);
            return true;
        case '_':
            if (!skipFallback())
                character(0x2011);
            return true;
        // A backslash before a line end is a paragraph break. With "\r\n" the carriage return
        // makes the break and the line feed is then dropped by parse as a bare line end, so there
        // is one break, not two.
        case '\r':
        case '\n':
            if (!skipFallback())
                character('\n');
            return true;
        case '\t':
            if (!skipFallback())
                character('\t');
            return true;
        default:
            // "\-" (optional hyphen), "\:" and symbols nobody uses: nothing to show.
            skipFallback();
            return true;
        }
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Splits "\fs24 " into the word "fs", the parameter 24 and the one space that ends it, then
    // decides whether the word is binary data, fallback, skipped content or something to apply.
    // The order of those tests matters.
    bool controlWord(bool atGroupStart, std::string& error) {
        const std::size_t start = pos_;
        while (pos_ < data_.size() && isLetter(data_[pos_]))
            ++pos_;
        const std::string_view word = data_.substr(start, pos_ - start);
        if (word.size() > kMaximumControlWordLength) {
            error = "The RTF data has a control word longer than 32 letters.";
            return false;
        }
        std::optional<int> parameter;
        const bool negative = pos_ < data_.size() && data_[pos_] == '-';
        const std::size_t digitsStart = negative ? pos_ + 1 : pos_;
        // A minus sign with no digit after it is left in the data and read as text. A missing
        // number stays empty rather than 0, so that each word can have its own default: "\b" turns
        // bold on, "\b0" turns it off.
        if (digitsStart < data_.size() && isDigit(data_[digitsStart])) {
            pos_ = digitsStart;
            std::int64_t value = 0;
            while (pos_ < data_.size() && isDigit(data_[pos_])) {
                if (pos_ - digitsStart >= kMaximumParameterDigits) {
                    error = "The RTF data has a control word whose number is longer than 10 digits.";
                    return false;
                }
                value = value * 10 + (data_[pos_] - '0');
                ++pos_;
            }
            if (negative)
                value = -value;
            // Ten digits can exceed an int, so 9999999999 becomes 2147483647 instead of wrapping.
            value = std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
            parameter = static_cast<int>(value);
        }
        // One space ends the word and belongs to it.
        if (pos_ < data_.size() && data_[pos_] == ' ')
            ++pos_;

        // Comes before the fallback and skip tests, because the raw bytes must be jumped even
        // inside a skipped picture: a brace among them would otherwise open or close a group.
        if (word == "bin")
            return skipBinary(parameter.value_or(0), error);
        // A control word is one fallback token as well, number and space included, and is dropped
        // without taking effect.
        if (skipFallback())
            return true;
        if (state().destination == Destination::Skip)
            return true;
        if (atGroupStart && isSkippedDestination(word)) {
            state().destination = Destination::Skip;
            return true;
        }
        return applyWord(word, parameter);
    }

    // The count starts after the space that ended the word; without a number it is 0. It is
    // compared with the bytes left rather than added to pos_, so a huge count cannot overflow.
    bool skipBinary(int count, std::string& error) {
        if (count < 0 || static_cast<std::size_t>(count) > data_.size() - pos_) {
            error = "The RTF data has a \"\\bin\" that runs past its end.";
            return false;
        }
        pos_ += static_cast<std::size_t>(count);
        return true;
    }

    // The table destinations are handled first and return early, so inside a colour or font table
    // a word such as "\b" does not touch the style.
    bool applyWord(std::string_view word, std::optional<int> parameter) {
        GroupState& s = state();
        const bool on = parameter.value_or(1) != 0;
        if (s.destination == Destination::ColorTable) {
            const int component = std::clamp(parameter.value_or(0), 0, 255);
            if (word == "red")
                pendingColor_.red = component, pendingColor_.set = true;
            else if (word == "green")
                pendingColor_.green = component, pendingColor_.set = true;
            else if (word == "blue")
                pendingColor_.blue = component, pendingColor_.set = true;
            return true;
        }
        if (s.destination == Destination::FontTable) {
            if (word == "f") {
                // A new "\f" also ends the entry before it, which keeps a name that had no
                // semicolon of its own.
                finishFontEntry();
                fontEntry_ = parameter.value_or(0);
            }
            return true;
        }
        if (word == "fonttbl") {
            s.destination = Destination::FontTable;
            fontEntry_.reset();
            fontName_.clear();
        } else if (word == "colortbl") {
            s.destination = Destination::ColorTable;
            pendingColor_ = {};
        } else if (word == "deff") {
            // May name a font before the font table has been read; the number is looked up only
            // when makeAttributes needs a font.
            defaultFont_ = parameter.value_or(0);
        } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
            character('\n');
        } else if (word == "tab") {
            character('\t');
        } else if (word == "b") {
            s.bold = on;
        } else if (word == "i") {
            s.italic = on;
        } else if (word == "ul") {
            s.underline = on;
        } else if (word == "ulnone") {
            s.underline = false;
        } else if (word == "f") {
            s.font = parameter.value_or(0);
        } else if (word == "fs") {
            // "\fs28" is 14 points. Zero, a negative number or none gives the default of 12
            // points, and 3000 half points cap the size at 1500 points.
            s.halfPoints = parameter && *parameter > 0 ? std::min(*parameter, 3000) : kDefaultHalfPoints;
        } else if (word == "cf") {
            s.color = std::max(0, parameter.value_or(0));
        } else if (word == "plain") {
            // Resets the character style only; alignment and writing direction belong to the
            // paragraph and are reset by "\pard", which in turn leaves the character style alone.
            s.bold = s.italic = s.underline = false;
            s.font = -1;
            s.halfPoints = kDefaultHalfPoints;
            s.color = 0;
        } else if (word == "pard") {
            s.alignment = TextAlignment::Natural;
            s.direction = WritingDirection::Natural;
        } else if (word == "rtlpar") {
            s.direction = WritingDirection::RightToLeft;
        } else if (word == "ltrpar") {
            s.direction = WritingDirection::LeftToRight;
        } else if (word == "ql") {
            s.alignment = TextAlignment::Left;
        } else if (word == "qr") {
            s.alignment = TextAlignment::Right;
        } else if (word == "qc") {
            s.alignment = TextAlignment::Center;
        } else if (word == "qj") {
            s.alignment = TextAlignment::Justified;
        } else if (word == "uc") {
            s.unicodeSkip = std::clamp(parameter.value_or(1), 0, 16);
        } else if (word == "u") {
            unicodeCharacter(parameter.value_or(0));
        } else if (word == "emdash") {
            character(0x2014);
        } else if (word == "endash") {
            character(0x2013);
        } else if (word == "bullet") {
            character(0x2022);
        } else if (word == "lquote") {
            character(0x2018);
        } else if (word == "rquote") {
            character(0x2019);
        } else if (word == "ldblquote") {
            character(0x201C);
        } else if (word == "rdblquote") {
            character(0x201D);
        }
        // Any other word changes nothing this reader keeps.
        return true;
    }

    // The characters after a \uN that stand in for it in readers without Unicode are dropped; answers whether
    // this token was one of them.
    bool skipFallback() {
        if (pendingSkip_ == 0)
            return false;
        --pendingSkip_;
        return true;
    }

    void unicodeCharacter(int value) {
        // Numbers above 32767 may be written as negative 16-bit values: -10179 + 65536 = 55357,
        // which is 0xD83D.
        const char32_t unit = static_cast<char32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
        pendingSkip_ = state().unicodeSkip;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Two high surrogates in a row: the earlier one can no longer find its partner and
            // becomes U+FFFD.
            flushSurrogate();
            highSurrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (highSurrogate_) {
                // 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                const char32_t combined = 0x10000 + ((*highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
                highSurrogate_.reset();
                emit(combined);
            } else {
                // A low half with no high half before it is no character.
                emit(0xFFFD);
            }
            return;
        }
        character(unit);
    }

    // Replaces a high surrogate whose partner did not come with U+FFFD. The half is cleared before
    // emit runs, so it is written once.
    void flushSurrogate() {
        if (highSurrogate_) {
            highSurrogate_.reset();
            emit(0xFFFD);
        }
    }

    void characterByte(unsigned char byte) { character(windows1252(byte)); }

    // The way in for every character except joined pairs and replacements, which go to emit
    // directly. A waiting surrogate is settled first, so its U+FFFD lands ahead of c.
    void character(char32_t c) {
        flushSurrogate();
        emit(c);
    }

    void emit(char32_t c) {
        switch (state().destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            if (c == ';')
                finishFontEntry();
            else
                appendUtf8(fontName_, c);
            return;
        case Destination::ColorTable:
            if (c == ';') {
                // Each semicolon closes one entry, empty or not, which keeps the indexes right: in
                // "{\colortbl;\red255\green0\blue0;}" the first makes entry 0 with no colour and
                // the second makes red entry 1, the one "\cf1" asks for.
                colors_.push_back(pendingColor_.set ? std::optional<Color>(Color::colorWithCalibratedRed(
                                                          pendingColor_.red / 255.0, pendingColor_.green / 255.0,
                                                          pendingColor_.blue / 255.0))
                                                    : std::nullopt);
                pendingColor_ = {};
                // Makes the cached style stale, as it may have been worked out without this
                // colour.
                ++tablesVersion_;
            }
            return;
        case Destination::Text:
            break;
        }
        const TextAttributes& attributes = attributesOfState();
        // Compares the finished attributes, not the group states, so text that looks the same
        // stays in one run across group borders. An empty run simply takes the new attributes.
        if (runText_.empty() || !(attributes == runAttributes_)) {
            flushRun();
            runAttributes_ = attributes;
        }
        appendUtf8(runText_, c);
    }

    static void appendUtf8(std::string& out, char32_t c) {
        if (!text::isScalarValue(c) || c == 0)
            c = 0xFFFD;
        char bytes[4];
        out.append(bytes, text::encodeUtf8Char(c, bytes));
    }

    // Stores the gathered name under the current font number, replacing an earlier entry of that
    // number. With no entry open it only clears the name, so calling it again does no harm.
    void finishFontEntry() {
        if (fontEntry_) {
            std::string name = fontName_;
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            while (!name.empty() && name.front() == ' ')
                name.erase(name.begin());
            fonts_[*fontEntry_] = name;
            ++tablesVersion_;
        }
        fontEntry_.reset();
        fontName_.clear();
    }

    // The attributes of the group's style; each distinct style is worked out once while the tables stay as
    // they are (a long text asks for every character).
    const TextAttributes& attributesOfState() {
        const GroupState& s = state();
        const StyleKey key{s.bold,  s.italic,    s.underline, s.font,        s.halfPoints,
                           s.color, s.alignment, s.direction, tablesVersion_};
        if (!lastStyle_ || !(lastStyle_->first == key))
            lastStyle_.emplace(key, makeAttributes(s));
        // Refers into the one-entry cache, so it holds only until a call with a different key;
        // emit copies it into runAttributes_.
        return lastStyle_->second;
    }

    // The font is the table's name if it can be made, else the default font, else the system font.
    // Bold and italic are then applied one after the other, the second to the result of the first.
    TextAttributes makeAttributes(const GroupState& s) {
        const double pointSize = s.halfPoints / 2.0;
        // -1 means that no "\f" is in force, so the "\deff" number is used, or 0 when there was
        // none.
        const int fontNumber = s.font >= 0 ? s.font : defaultFont_;
        std::optional<Font> font;
        if (const auto named = fonts_.find(fontNumber); named != fonts_.end() && !named->second.empty())
            font = Font::fontWithName(named->second, pointSize);
        if (!font)
            font = Font::fontWithName(kDefaultFontName, pointSize);
        if (!font)
            font = Font::systemFontOfSize(pointSize);
        if (s.bold)
            font = FontManager::sharedFontManager().convertFontToHaveTrait(*font, FontTrait::Bold);
        if (s.italic)
            font = FontManager::sharedFontManager().convertFontToHaveTrait(*font, FontTrait::Italic);

        TextAttributes attributes;
        attributes.font = std::move(font);
        // Index 0 and an index past the table set no colour, so a wrong "\cf" cannot read outside
        // colors_.
        if (s.color > 0 && static_cast<std::size_t>(s.color) < colors_.size())
            attributes.foregroundColor = colors_[static_cast<std::size_t>(s.color)];
        if (s.underline)
            attributes.underlineStyle = kUnderlineStyleSingle;
        ParagraphStyle paragraph = ParagraphStyle::defaultParagraphStyle();
        paragraph.alignment = s.alignment;
        paragraph.baseWritingDirection = s.direction;
        attributes.paragraphStyle = paragraph;
        return attributes;
    }

    void flushRun() {
        if (runText_.empty())
            return;
        result_.append(AttributedString(std::move(runText_), runAttributes_));
        // A moved-from string has unspecified content, and emit relies on runText_ being empty
        // after a flush.
        runText_.clear();
    }

    std::string_view data_;
    std::size_t pos_ = 0;
    std::vector<GroupState> groups_;
    bool groupStart_ = false;
    // Counts tokens, not bytes: a plain character, a "\'hh" escape and a control word use up one
    // each.
    int pendingSkip_ = 0;
    std::optional<char32_t> highSurrogate_;

    int defaultFont_ = 0;
    // Keyed by the document's own font numbers, which may have gaps or come in any order.
    std::map<int, std::string> fonts_;
    std::optional<int> fontEntry_;
    std::string fontName_;
    // set tells an explicit black, "\red0\green0\blue0;", from an empty entry, which is stored
    // without a colour.
    struct PendingColor {
        int red = 0, green = 0, blue = 0;
        bool set = false;
    } pendingColor_;
    std::vector<std::optional<Color>> colors_;

    // What a cached style depends on. A field added to GroupState that makeAttributes reads must
    // be added here as well, or text would keep the attributes of the style before it.
    struct StyleKey {
        bool bold, italic, underline;
        int font, halfPoints, color;
        TextAlignment alignment;
        WritingDirection direction;
        int tablesVersion;
        bool operator==(const StyleKey&) const = default;
    };
    int tablesVersion_ = 0;
    std::optional<std::pair<StyleKey, TextAttributes>> lastStyle_;

    std::string runText_;
    TextAttributes runAttributes_;
    AttributedString result_;
};

} // namespace

// error is written only on failure and may be null; after a successful read the caller's string is
// unchanged.
std::optional<AttributedString> attributedStringFromRTF(std::string_view data, std::string* error) {
    std::string problem;
    std::optional<AttributedString> text = RtfParser(data).parse(problem);
    if (!text && error)
        *error = std::move(problem);
    return text;
}

} // namespace mac
