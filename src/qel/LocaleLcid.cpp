// Locales by Windows language code identifier (LCID): the library's own table of identifiers and
// LCIDs, filled with the built-in pairs on first use and grown by the pairs the platform reports that
// clash with nothing it holds. It is never shrunk.

#include "qel/Locale.h"

#include "qel/Mutex.h"
#include "qel/Trace.h"

#include <unicode/uloc.h>

#include <map>

namespace Qel {

namespace {

struct LcidTable {
    Mutex mutex;
    std::map<String, std::uint32_t, StringComparer> entries;
};

LcidTable& Table() {
    static LcidTable table;
    return table;
}

// Under the table's mutex.
void FillTable(LcidTable& table) {
    if (!table.entries.empty())
        return;
    static constexpr struct {
        const char* identifier;
        std::uint32_t lcid;
    } kBuiltIn[] = {
#define QEL_LCID(identifier, lcid) {identifier, lcid},
#include "qel/LcidTable.def"
#undef QEL_LCID
    };
    for (const auto& pair : kBuiltIn)
        table.entries.emplace(String::FromAscii(pair.identifier), pair.lcid);
}

// The platform's LCID of an identifier; 0 when it has none.
std::uint32_t PlatformLcid(const String& identifier) {
    return uloc_getLCID(identifier.ToCFString().c_str());
}

// The platform's identifier of an LCID; empty when it has none.
String PlatformIdentifier(std::uint32_t lcid) {
    char identifier[ULOC_FULLNAME_CAPACITY + 1] = {};
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length = uloc_getLocaleForLCID(lcid, identifier, ULOC_FULLNAME_CAPACITY, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0)
        return String();
    return String::FromUtf8(identifier, length);
}

std::int32_t AsTraceNumber(std::uint32_t lcid) {
    return static_cast<std::int32_t>(lcid);
}

} // namespace

std::uint32_t Locale::GetLcid() const {
    const String identifier = GetIdentifier();
    LcidTable& table = Table();
    MutexLocker lock(table.mutex);
    FillTable(table);
    if (auto known = table.entries.find(identifier); known != table.entries.end())
        return known->second;

    const std::uint32_t lcid = PlatformLcid(identifier);
    if (lcid < 1000)
        return 0;
    Trace(TraceLevelWarning, "Qel didn't know about the locale id %1 with lcid %2", identifier, AsTraceNumber(lcid));
    for (const auto& [otherIdentifier, otherLcid] : table.entries) {
        if (otherLcid == lcid) {
            Trace(TraceLevelWarning, "NSLocale thinks locale id %1 has lcid %2, but %3 also does", identifier,
                  AsTraceNumber(lcid), otherIdentifier);
            return lcid;
        }
    }
    Trace(TraceLevelWarning, "Dynamically adding locale id %1 with lcid %2 to know values", identifier,
          AsTraceNumber(lcid));
    table.entries.emplace(identifier, lcid);
    return lcid;
}

Locale Locale::FromLcid(std::uint32_t lcid) {
    if (lcid <= 999)
        return Locale();
    String identifier;
    {
        LcidTable& table = Table();
        MutexLocker lock(table.mutex);
        FillTable(table);
        for (const auto& [knownIdentifier, knownLcid] : table.entries) {
            if (knownLcid == lcid) {
                identifier = knownIdentifier;
                break;
            }
        }
        if (identifier.IsEmpty()) {
            identifier = PlatformIdentifier(lcid);
            if (identifier.IsEmpty())
                return Locale();
            Trace(TraceLevelWarning, "Qel didn't know about the locale id %1 with lcid %2", identifier,
                  AsTraceNumber(lcid));
            if (auto known = table.entries.find(identifier); known != table.entries.end()) {
                Trace(TraceLevelWarning, "NSLocale thinks lcid %2 is for locale id %1, but %3 is", identifier,
                      AsTraceNumber(lcid), AsTraceNumber(known->second));
            } else {
                Trace(TraceLevelWarning, "Dynamically adding locale id %1 with lcid %2 to know values", identifier,
                      AsTraceNumber(lcid));
                table.entries.emplace(identifier, lcid);
            }
        }
    }
    return FromIdentifier(identifier);
}

} // namespace Qel
