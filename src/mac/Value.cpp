/*
 * Holds the property-list variant's conversions, accessors and description text, and moves values
 * to and from XML and binary bytes through libplist. Reading checks the size and shape of the
 * bytes, lets libplist build a tree, and copies that tree into Values before it is freed. Writing
 * builds a tree from the Value and serializes it; XML text then gets its negative integers
 * corrected. The file functions wrap these two paths. Reference accessors asked for the wrong type
 * return function-local static empties, so lookups can be chained without null checks.
 */
#include "mac/Value.h"

#include "mac/ConfinedTree.h"
#include "mac/PlistShape.h"

#include "text/Hex.h"

#include <plist/plist.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace mac {

namespace {
constexpr double kUnixToReference = 978307200.0; // 2001-01-01 in Unix seconds

// Value::string() returns a reference, so the empty result must be an object that outlives the
// call.
const std::string& emptyString() {
    static const std::string s;
    return s;
}

// Text of nothing but blanks gives an empty string. For "  YES\n", b is 2 and e is 4, so three
// characters are kept.
std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// An empty string is quoted too, so that it still shows as "". Only the quote and the backslash
// are escaped; a line break inside the text passes through as it is.
std::string quoteIfNeeded(const std::string& s) {
    bool plain = !s.empty();
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '/' || c == '-'))
            plain = false;
    if (plain)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Fifteen significant digits show 0.1 as "0.1" and 2.0 as "2", without the tail of the binary
// fraction. Two doubles that differ beyond those digits give the same text.
std::string realText(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

// Appends to one shared buffer while recursing. The opening bracket gets no padding because the
// caller has already written the start of that line; only the items and the closing bracket are
// indented, four spaces a level. An array of 1 and "a b" at level 0 puts each item on its own line
// behind four spaces, and the closing bracket at the margin.
void describe(const Value& v, std::string& out, int indent) {
    std::string pad(static_cast<std::size_t>(indent) * 4, ' ');
    std::string inner(static_cast<std::size_t>(indent + 1) * 4, ' ');
    switch (v.type()) {
    case Value::Type::Array: {
        out += "(\n";
        const auto& a = v.arrayValue();
        for (std::size_t i = 0; i < a.size(); ++i) {
            out += inner;
            describe(a[i], out, indent + 1);
            out += i + 1 < a.size() ? ",\n" : "\n";
        }
        out += pad + ")";
        break;
    }
    case Value::Type::Dictionary: {
        out += "{\n";
        // The map iterates in key order, so equal dictionaries give the same text.
        for (const auto& [k, item] : v.dictionaryValue()) {
            out += inner + quoteIfNeeded(k) + " = ";
            describe(item, out, indent + 1);
            out += ";\n";
        }
        out += pad + "}";
        break;
    }
    case Value::Type::String:
        out += indent > 0 ? quoteIfNeeded(v.string()) : v.string();
        break;
    default:
        // Scalars go back to description(), which calls describe() only for arrays and
        // dictionaries, so the two cannot call each other forever.
        out += v.description();
    }
}

// plist_free releases a node with everything below it, so a PlistPtr may hold only a root; a child
// node belongs to its container.
struct PlistDeleter {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Builds a new tree that the caller must free. A property list has no null node, so Null gives
// nullptr and the containers leave it out: the array 1, Null, 2 is written as 1, 2, and a
// dictionary key whose value is Null disappears.
plist_t toPlist(const Value& v) {
    switch (v.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return plist_new_bool(v.asBool() ? 1 : 0);
    case Value::Type::Integer:
        // The signed value travels as its 64-bit pattern: -1 goes in as 18446744073709551615. For
        // XML, fixNegativeIntegers restores the sign in the text; fromPlist restores it with a
        // cast.
        return plist_new_uint(static_cast<uint64_t>(v.asInteger()));
    case Value::Type::Real:
        return plist_new_real(v.asReal());
    case Value::Type::String:
        return plist_new_string(v.string().c_str());
    case Value::Type::Data:
        return plist_new_data(reinterpret_cast<const char*>(v.data().data()), v.data().size());
    case Value::Type::Date: {
        double s = v.date().secondsSinceReference;
        // Rounding down keeps the microseconds from going negative for dates before 2001: -1.25
        // splits into -2 seconds and 750000 microseconds.
        double whole = std::floor(s);
        return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>(std::lround((s - whole) * 1e6)));
    }
    case Value::Type::Array: {
        plist_t a = plist_new_array();
        for (const auto& item : v.arrayValue())
            if (plist_t p = toPlist(item))
                plist_array_append_item(a, p);
        return a;
    }
    case Value::Type::Dictionary: {
        plist_t d = plist_new_dict();
        for (const auto& [k, item] : v.dictionaryValue())
            if (plist_t p = toPlist(item))
                plist_dict_set_item(d, k.c_str(), p);
        return d;
    }
    }
    return nullptr;
}

// Makes a deep copy that keeps no pointer into the tree, which is why the caller may free the tree
// straight afterwards. A null node reads as a Null value.
Value fromPlist(plist_t p) {
    if (!p)
        return {};
    switch (plist_get_node_type(p)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(p, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(p, &u);
        // The counterpart of the cast in toPlist: 18446744073709551615 reads as -1.
        return Value(static_cast<long long>(static_cast<int64_t>(u)));
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(p, &u);
        // A UID becomes a plain Integer and its kind is lost, so writing the value again produces
        // an integer node.
        return Value(static_cast<long long>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(p, &d);
        return Value(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t len = 0;
        // The pointer belongs to the tree. Copying by the reported length rather than up to a
        // terminator keeps zero bytes inside the text.
        const char* s = plist_get_string_ptr(p, &len);
        return Value(std::string(s ? s : "", s ? len : 0));
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* d = plist_get_data_ptr(p, &len);
        return Value(Data(reinterpret_cast<const uint8_t*>(d), reinterpret_cast<const uint8_t*>(d) + len));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(p, &sec, &usec);
        // Joins what toPlist split: -2 seconds and 750000 microseconds give -1.25 again.
        return Value(Date{sec + usec / 1e6});
    }
    case PLIST_ARRAY: {
        Array a;
        uint32_t n = plist_array_get_size(p);
        for (uint32_t i = 0; i < n; ++i)
            a.push_back(fromPlist(plist_array_get_item(p, i)));
        return Value(std::move(a));
    }
    case PLIST_DICT: {
        Dictionary d;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(p, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(p, it, &key, &item);
            // A null item marks the end of the dictionary. The key is a copy that libplist
            // allocated for the caller, so it is freed on every round, while the item still
            // belongs to the tree.
            if (!item) {
                std::free(key);
                break;
            }
            d[key ? key : ""] = fromPlist(item);
            std::free(key);
        }
        // The iterator is a plain heap allocation that the caller has to free.
        std::free(it);
        return Value(std::move(d));
    }
    default:
        return {};
    }
}

// libplist of this vintage writes negative integers as their unsigned two's complement;
// the platform writes them signed. Fix the XML text so files stay readable by both.
std::string fixNegativeIntegers(std::string xml, const Value& v) {
    // Looks through the value first, so that text without negative integers is returned untouched.
    // An explicit stack replaces recursion; its pointers stay valid because the value is not
    // changed during the walk.
    bool anyNegative = false;
    std::vector<const Value*> stack{&v};
    while (!stack.empty() && !anyNegative) {
        const Value* cur = stack.back();
        stack.pop_back();
        if (cur->isInteger() && cur->asInteger() < 0)
            anyNegative = true;
        // For a scalar both accessors give the shared empty container, so nothing is pushed and no
        // type test is needed.
        for (const auto& item : cur->arrayValue())
            stack.push_back(&item);
        for (const auto& [k, item] : cur->dictionaryValue())
            stack.push_back(&item);
    }
    if (!anyNegative)
        return xml;
    std::string out;
    std::size_t pos = 0;
    const std::string open = "<integer>", close = "</integer>";
    // Searching the raw text works because XML escapes "<" inside strings and keys, so "<integer>"
    // can only be a real tag.
    while (true) {
        auto b = xml.find(open, pos);
        if (b == std::string::npos)
            break;
        auto e = xml.find(close, b);
        if (e == std::string::npos)
            break;
        // Copies everything up to and including the opening tag. Setting pos to the closing tag at
        // the end of the round leaves that tag to the next copy.
        out.append(xml, pos, b + open.size() - pos);
        std::string digits = xml.substr(b + open.size(), e - b - open.size());
        // strtoull reports overflow only through errno and does not clear it on success, so an
        // older error would otherwise be taken for one of this call.
        errno = 0;
        unsigned long long u = std::strtoull(digits.c_str(), nullptr, 10);
        // 18446744073709551611 lies above INT64_MAX and is rewritten as -5. Text that already says
        // -5 wraps to the same number in strtoull and comes out as -5 again. Digits that overflow
        // 64 bits are kept as they were.
        if (errno == 0 && u > static_cast<unsigned long long>(INT64_MAX))
            out += std::to_string(static_cast<long long>(static_cast<int64_t>(u)));
        else
            out += digits;
        pos = e;
    }
    out.append(xml, pos, std::string::npos);
    return out;
}
} // namespace

// Both epochs count the same seconds, so only the offset changes: Unix 978307260 is 60 seconds
// after the reference.
Date Date::fromUnix(double unixSeconds) {
    return Date{unixSeconds - kUnixToReference};
}
double Date::toUnix() const {
    return secondsSinceReference + kUnixToReference;
}

// One shared instance lets operator[] and at() return a reference even when there is no element,
// so a lookup such as v["a"]["b"] works when "a" is missing.
const Value& Value::null() {
    static const Value n;
    return n;
}

bool Value::asBool(bool fallback) const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_);
    case Type::Integer:
        return std::get<std::int64_t>(v_) != 0;
    case Type::Real:
        return std::get<double>(v_) != 0;
    // The first character after trimming decides: Y or T in either case is true, and a sign or a
    // digit from 1 to 9 has the number read, so "-3" is true and "+0" false. Text that fits
    // neither is false; a string does not reach the fallback.
    case Type::String: {
        std::string s = trimmed(std::get<std::string>(v_));
        if (s.empty())
            return false;
        char c = s[0];
        if (c == 'Y' || c == 'y' || c == 'T' || c == 't')
            return true;
        if ((c >= '1' && c <= '9') || c == '+' || c == '-')
            return std::strtoll(s.c_str(), nullptr, 10) != 0;
        return false;
    }
    default:
        return fallback;
    }
}

std::int64_t Value::asInteger(std::int64_t fallback) const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
        return std::get<std::int64_t>(v_);
    case Type::Real: {
        double d = std::get<double>(v_);
        // Converting NaN or an out-of-range double to an integer is undefined, so these cases are
        // settled before the cast. The limits lie slightly inside the 64-bit range, so 9.21e18
        // already reads as INT64_MAX. Other values lose their fraction towards zero: -2.7 gives
        // -2.
        if (std::isnan(d))
            return 0;
        if (d >= 9.2e18)
            return INT64_MAX;
        if (d <= -9.2e18)
            return INT64_MIN;
        return static_cast<std::int64_t>(d);
    }
    case Type::String:
        // Reads the leading number and ignores the rest: "12abc" gives 12. Text without a number,
        // "YES" included, gives 0 and not the fallback.
        return std::strtoll(std::get<std::string>(v_).c_str(), nullptr, 10);
    default:
        return fallback;
    }
}

double Value::asReal(double fallback) const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
        // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 becomes
        // 9007199254740992.
        return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real:
        return std::get<double>(v_);
    case Type::String:
        return std::strtod(std::get<std::string>(v_).c_str(), nullptr);
    default:
        return fallback;
    }
}

std::string Value::asString(const std::string& fallback) const {
    return isString() ? std::get<std::string>(v_) : fallback;
}

// The reference points into this value and holds until the value is assigned or destroyed; for
// another type it is the shared empty string.
const std::string& Value::string() const {
    return isString() ? std::get<std::string>(v_) : emptyString();
}

const Data& Value::data() const {
    static const Data empty;
    return isData() ? std::get<Data>(v_) : empty;
}

Date Value::date() const {
    return isDate() ? std::get<Date>(v_) : Date{};
}

// For another type the result is an empty array, so a loop over it runs zero times and at() finds
// every index out of range.
const Array& Value::arrayValue() const {
    static const Array empty;
    return isArray() ? std::get<Array>(v_) : empty;
}

const Dictionary& Value::dictionaryValue() const {
    static const Dictionary empty;
    return isDictionary() ? std::get<Dictionary>(v_) : empty;
}

// Replaces a value of any other type, not just Null: append() on a string or a dictionary discards
// the old content and starts a new array.
Array& Value::mutableArray() {
    if (!isArray())
        v_ = Array{};
    return std::get<Array>(v_);
}

// As with mutableArray, other content is dropped, so set() on an array leaves a dictionary with
// just the new key.
Dictionary& Value::mutableDictionary() {
    if (!isDictionary())
        v_ = Dictionary{};
    return std::get<Dictionary>(v_);
}

// The pointer stays valid while other keys are added or erased, since map nodes do not move;
// erasing this key or assigning the whole value ends it.
const Value* Value::find(const std::string& key) const {
    if (!isDictionary())
        return nullptr;
    const auto& d = std::get<Dictionary>(v_);
    auto it = d.find(key);
    return it == d.end() ? nullptr : &it->second;
}

// Unlike the map's own operator, this inserts nothing. An absent key and a stored Null look the
// same here; find() tells them apart.
const Value& Value::operator[](const std::string& key) const {
    const Value* v = find(key);
    return v ? *v : null();
}

bool Value::erase(const std::string& key) {
    return isDictionary() && std::get<Dictionary>(v_).erase(key) > 0;
}

const Value& Value::at(std::size_t index) const {
    const auto& a = arrayValue();
    return index < a.size() ? a[index] : null();
}

// Counts elements of containers only; a string or data gives 0 whatever its length.
std::size_t Value::size() const {
    if (isArray())
        return std::get<Array>(v_).size();
    if (isDictionary())
        return std::get<Dictionary>(v_).size();
    return 0;
}

std::string Value::description() const {
    switch (type()) {
    case Type::Null:
        return "(null)";
    case Type::Bool:
        return std::get<bool>(v_) ? "1" : "0";
    case Type::Integer:
        return std::to_string(std::get<std::int64_t>(v_));
    case Type::Real:
        return realText(std::get<double>(v_));
    case Type::String:
        return std::get<std::string>(v_);
    // A space goes before every fourth byte except the first: the bytes 01 02 03 04 ff show as
    // "<01020304 ff>".
    case Type::Data: {
        std::string out = "<";
        const auto& d = std::get<Data>(v_);
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (i && i % 4 == 0)
                out += ' ';
            out += text::hexDigit(d[i] >> 4, text::HexCase::Lower);
            out += text::hexDigit(d[i], text::HexCase::Lower);
        }
        return out + ">";
    }
    case Type::Date: {
        // Rounding down puts half a second before 1970 at 23:59:59 of the day before, where a
        // plain cast would move it forward to midnight.
        std::time_t t = static_cast<std::time_t>(std::floor(date().toUnix()));
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
        return buf;
    }
    case Type::Array:
    case Type::Dictionary: {
        std::string out;
        describe(*this, out, 0);
        return out;
    }
    }
    return {};
}

// Numbers of different kinds compare as doubles, so true, 1 and 1.0 are equal; two integers
// compare exactly. The variant's comparison comes back here for the elements of containers, so an
// array of 1 equals an array of 1.0.
bool Value::operator==(const Value& other) const {
    if (isNumber() && other.isNumber() && type() != other.type())
        return asReal() == other.asReal();
    return v_ == other.v_;
}

Value parsePlist(const std::string& bytes) {
    std::string error;
    auto v = tryParsePlist(bytes, &error);
    if (!v)
        throw PlistError(error);
    return *v;
}

std::optional<Value> tryParsePlist(const std::string& bytes, std::string* error) {
    // libplist takes 32-bit lengths, so a larger size would be cut short by the casts below.
    if (bytes.empty() || bytes.size() > UINT32_MAX) {
        if (error)
            *error = "empty or oversized property list";
        return std::nullopt;
    }
    // One answer chooses both the rules of the shape check and the parser, so the two cannot take
    // the bytes for different formats.
    const bool binary = plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!checkPlistShape(bytes, binary, error))
        return std::nullopt;
    plist_t root = nullptr;
    if (binary)
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) {
        if (error)
            *error = "malformed property list";
        return std::nullopt;
    }
    // The guard frees the tree after the returned Value has been built from it, and also when the
    // copying throws.
    PlistPtr guard(root);
    return fromPlist(root);
}

std::string serializePlist(const Value& value, PlistFormat format) {
    plist_t p = toPlist(value);
    // A Null at the top has no node of its own and is written as an empty dictionary.
    if (!p)
        p = plist_new_dict();
    PlistPtr guard(p);
    char* out = nullptr;
    uint32_t len = 0;
    std::string result;
    if (format == PlistFormat::Binary) {
        plist_to_bin(p, &out, &len);
        if (out)
            result.assign(out, len);
        // The buffer was allocated by libplist and goes back through its matching function, after
        // the bytes have been copied.
        plist_to_bin_free(out);
    } else {
        plist_to_xml(p, &out, &len);
        if (out)
            result.assign(out, len);
        plist_to_xml_free(out);
        result = fixNegativeIntegers(std::move(result), value);
    }
    return result;
}

std::optional<Value> readPlistFile(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path.string();
        return std::nullopt;
    }
    std::ostringstream ss;
    // An empty file inserts nothing and leaves ss empty, so tryParsePlist then reports the empty
    // list as an error.
    ss << in.rdbuf();
    return tryParsePlist(ss.str(), error);
}

bool writePlistFile(const std::filesystem::path& path, const Value& value, PlistFormat format, std::string* error,
                    mode_t mode) {
    std::error_code ec;
    // A bare file name has no parent path, and its folder is the current one.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The error code is not looked at: if the folder is still missing, the open that follows fails
    // and supplies the message.
    std::filesystem::create_directories(folder, ec);
    // The replacement gets this descriptor and the bare file name instead of the whole path.
    // O_PATH gives a handle on the folder without needing read permission for it.
    FileDescriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) {
        if (error)
            *error = "cannot open the folder of " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    if (!replaceFileAt(folderFd.get(), path.filename().string(), serializePlist(value, format), mode, &why)) {
        if (error)
            *error = why + " (" + path.string() + ")";
        return false;
    }
    return true;
}

} // namespace mac
