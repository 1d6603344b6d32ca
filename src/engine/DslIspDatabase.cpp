/*
 * Reads the provider list in one pass and builds it from the inside out. LoadIspDatabase points a
 * short-lived reader at the shared record's list, and ParseIspList passes the XML parser's events
 * to three handlers. These share a small state: the open region, the open provider within it and
 * the text collected so far. A provider joins its region at its own end tag and a region joins the
 * caller's list at its end tag, so unfinished entries never reach the list.
 */
#include "engine/DslIspDatabase.h"

#include "mac/Bundle.h"
#include "platform/log/TeskLog.h"
#include "platform/validate/Validators.h"
#include "text/Utf8.h"

#include <climits>
#include <cstdlib>

namespace {

// The text's leading decimal integer, as the platform's intValue reads it: white space, an optional
// sign, digits; 0 without digits; limited to the 32-bit range.
std::int32_t leadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping after each digit keeps the next multiplication from overflowing, however long
        // the text is. The cap is 2147483648, one above INT_MAX, so that "-2147483648" still fits;
        // without the sign the same digits give 2147483647. "35abc" gives 35.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value > INT_MAX ? INT_MAX : value);
}

// The pointer leads into the caller's attributes and lasts only as long as they do; nullptr tells
// a missing attribute from an empty one.
const std::string* attribute(const mac::XmlAttributes& attributes, const char* name) {
    for (const auto& [key, value] : attributes)
        if (key == name)
            return &value;
    return nullptr;
}

std::optional<std::int32_t> internetTypeOf(const std::string& text) {
    if (text == "pppoe")
        return 0;
    if (text == "pppoa")
        return 1;
    if (text == "ipoa")
        return 2;
    if (text == "1483bridged")
        return 3;
    if (text == "1483routed")
        return 5;
    return std::nullopt;
}

} // namespace

std::int32_t DslIspDatabase::ParseIspList() {
    const std::optional<std::string> path = mac::Bundle::main()->pathForResource("isp", "xml");
    if (!path) {
        // A bundle without the list (the DSL pages are not shipped yet) offers no providers to choose.
        TeskLog(kTeskLogWarning, "Unable to parse ISP list - XML not found.");
        return kIspListMissing;
    }
    mac::XmlParser parser;
    parser.didStartElement = [this](const std::string& name, const mac::XmlAttributes& attributes) {
        didStartElement(name, attributes);
    };
    parser.foundCharacters = [this](std::string_view characters) { foundCharacters(characters); };
    parser.didEndElement = [this](const std::string& name) { didEndElement(name); };
    mac::XmlParseError error;
    // A parse error is logged but does not change the answer, which stays 0.
    if (!parser.parseFile(*path, &error))
        TeskLog(kTeskLogError,
                "ParseIspList : the ISP list stops at line %lu, column %lu (%@); the entries before "
                "it are kept.",
                error.line, error.column, error.message);
    // Whatever was left open when the parser stopped is not added.
    currentProperty_.reset();
    // With a fault in the third provider of the second region, the first region stays in the list
    // and the second is lost together with its two finished providers.
    currentIsp_.reset();
    currentRegion_.reset();
    return 0;
}

void DslIspDatabase::didStartElement(const std::string& name, const mac::XmlAttributes& attributes) {
    if (currentIsp_) {
        // Starting a new text drops the white space collected since the previous tag.
        if (name == "internettype" || name == "vpi" || name == "vci" || name == "multiplexing")
            currentProperty_.emplace();
    } else if (currentRegion_) {
        if (name == "isp") {
            const std::string* ispName = attribute(attributes, "name");
            currentIsp_.emplace();
            currentIsp_->name = text::utf8ToWide(ispName ? *ispName : std::string());
        }
    } else if (name == "region") {
        const std::string* code = attribute(attributes, "code");
        currentRegion_.emplace();
        currentRegion_->code = text::utf8ToWide(code ? *code : std::string());
    }
}

// One element's text may arrive in several pieces, so each is appended to what is there.
void DslIspDatabase::foundCharacters(std::string_view characters) {
    if (!currentProperty_)
        currentProperty_.emplace();
    currentProperty_->append(characters);
}

void DslIspDatabase::didEndElement(const std::string& name) {
    trimString();
    const std::string text = currentProperty_.value_or(std::string());
    if (currentIsp_) {
        if (name == "internettype") {
            // After a drop the region is still open, so the provider's remaining elements match
            // nothing until the next "isp" starts.
            if (const auto type = internetTypeOf(text))
                currentIsp_->internetType = *type;
            else
                currentIsp_.reset(); // a provider of an unknown kind is dropped
        } else if (name == "vpi") {
            currentIsp_->vpi = static_cast<std::uint32_t>(leadingInteger(text));
        } else if (name == "vci") {
            currentIsp_->vci = static_cast<std::uint32_t>(leadingInteger(text));
        } else if (name == "multiplexing") {
            // Any other word leaves the default 0 (LLC) and keeps the provider, unlike an unknown
            // Internet type.
            if (text == "llc")
                currentIsp_->multiplexing = 0;
            else if (text == "vc")
                currentIsp_->multiplexing = 1;
        } else if (name == "isp") {
            if (currentRegion_)
                currentRegion_->isps.push_back(*currentIsp_);
            currentIsp_.reset();
        }
    } else if (currentRegion_ && name == "region") {
        regions_->push_back(std::move(*currentRegion_));
        // A moved-from optional still holds a value; without the reset the next "region" would be
        // taken as lying inside this one.
        currentRegion_.reset();
    }
    currentProperty_.reset();
}

void DslIspDatabase::trimString() {
    if (!currentProperty_)
        return;
    std::wstring wide = text::utf8ToWide(*currentProperty_);
    std::size_t first = 0;
    std::size_t last = wide.size();
    while (first < last && IsWhiteSpaceOrNewline(wide[first]))
        ++first;
    while (last > first && IsWhiteSpaceOrNewline(wide[last - 1]))
        --last;
    *currentProperty_ = text::wideToUtf8(std::wstring_view(wide).substr(first, last - first));
}

SetupResultCode LoadIspDatabase(VazavevAduroroShared* shared) {
    if (!shared->regions.empty())
        return 0;
    DslIspDatabase database(&shared->regions);
    // The answer is not passed on: without the file the list stays empty, the result is 0 and the
    // next call tries again.
    database.ParseIspList();
    return IsCancelling(shared) ? kSetupResultCancelled : 0;
}
