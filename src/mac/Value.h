#pragma once
// The property-list value: what the Mac passes around as NSDictionary, NSArray, NSNumber and
// friends. Dictionaries, arrays and numbers exchanged between objects are this type.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace mac {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using Data = std::vector<std::uint8_t>;

// A point in time as the platform counts it: seconds since 2001-01-01 00:00:00 UTC.
struct Date {
    double secondsSinceReference = 0;
    bool operator==(const Date&) const = default;
    static Date fromUnix(double unixSeconds);
    double toUnix() const;
};

enum class PlistFormat { Xml, Binary };

class PlistError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(mac::Data d) : v_(std::move(d)) {}
    Value(mac::Date d) : v_(d) {}
    Value(mac::Array a) : v_(std::move(a)) {}
    Value(mac::Dictionary d) : v_(std::move(d)) {}

    static Value array(std::initializer_list<Value> items) { return Value(mac::Array(items)); }
    static Value dictionary(std::initializer_list<std::pair<const std::string, Value>> items) {
        return Value(mac::Dictionary(items));
    }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Lenient readers, as the platform's boolValue/intValue: numbers convert between each other,
    // strings are read as numbers ("YES"/"true" as true), anything else gives the fallback.
    bool asBool(bool fallback = false) const;
    std::int64_t asInteger(std::int64_t fallback = 0) const;
    double asReal(double fallback = 0) const;
    // The string itself, or the fallback when the value is not a string.
    std::string asString(const std::string& fallback = {}) const;

    // Strict accessors: empty shared instances when the value has another type.
    const std::string& string() const;
    const mac::Data& data() const;
    mac::Date date() const;
    const mac::Array& arrayValue() const;
    const mac::Dictionary& dictionaryValue() const;
    // Mutable access converts a null value into an empty container first.
    mac::Array& mutableArray();
    mac::Dictionary& mutableDictionary();

    // Dictionary member lookup: null when absent or when this is not a dictionary.
    const Value& operator[](const std::string& key) const;
    const Value* find(const std::string& key) const;
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    void set(const std::string& key, Value value) { mutableDictionary()[key] = std::move(value); }
    bool erase(const std::string& key);
    // Array element: null when out of range or not an array.
    const Value& at(std::size_t index) const;
    std::size_t size() const;
    void append(Value value) { mutableArray().push_back(std::move(value)); }

    // The text "%@" shows: strings as themselves, numbers in decimal, containers in the
    // platform's description style.
    std::string description() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    static const Value& null();

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, mac::Data, mac::Date, mac::Array,
                 mac::Dictionary>
        v_;
};

// Property-list reading and writing (XML and binary), through libplist.
Value parsePlist(const std::string& bytes); // throws PlistError
std::optional<Value> tryParsePlist(const std::string& bytes, std::string* error = nullptr);
std::string serializePlist(const Value& value, PlistFormat format = PlistFormat::Xml);

// Files are host paths here; callers map Mac paths through the platform root first.
std::optional<Value> readPlistFile(const std::filesystem::path& path, std::string* error = nullptr);
// Written atomically (a new file flushed to the disk, then renamed over the old one), so readers in
// other processes never see half a file; every step is checked, and on failure the old file stays.
// The file gets the mode (0600 for documents that may hold a secret).
bool writePlistFile(const std::filesystem::path& path, const Value& value, PlistFormat format = PlistFormat::Xml,
                    std::string* error = nullptr, mode_t mode = 0644);

} // namespace mac

namespace mac {
// GoogleTest and stream printing show the description.
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << v.description();
}
} // namespace mac
