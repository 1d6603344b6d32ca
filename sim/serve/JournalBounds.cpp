/*
 * Copies a value into a bounded form by recursion, digests a request's body beside its length, and
 * trims the journal the entries go into. The three are independent: appending bounds the number of
 * entries, not their size, so a caller bounds the values first.
 */
#include "serve/JournalBounds.h"

#include "mac/SecretDigest.h"

namespace simserve {

namespace {

mac::Value boundedValue(const mac::Value& v, const std::function<bool(const std::string&)>& isSecret, int depth) {
    // The root is depth 0, so levels 0 to 7 are kept; at depth 8 even a plain number is replaced
    // by the note.
    if (depth >= kJournalDepth)
        return mac::Value("(nested too deeply)");
    if (v.isString()) {
        if (v.string().size() <= kJournalTextBytes)
            return v;
        // A text of 300 bytes keeps its first 256 and ends in "...(300 bytes)".
        return mac::Value(v.string().substr(0, kJournalTextBytes) + "...(" + std::to_string(v.string().size()) +
                          " bytes)");
    }
    mac::Value out;
    if (v.isArray()) {
        out = mac::Value(mac::Array{});
        for (const auto& item : v.arrayValue()) {
            if (out.size() == kJournalItems)
                break;
            out.append(boundedValue(item, isSecret, depth + 1));
        }
        return out;
    }
    if (!v.isDictionary())
        return v;
    out = mac::Value(mac::Dictionary{});
    for (const auto& [name, item] : v.dictionaryValue()) {
        if (out.size() == kJournalItems)
            break;
        const std::string key = name.size() <= kJournalTextBytes ? name : name.substr(0, kJournalTextBytes);
        // isSecret is asked about the full name, not the cut key.
        if (isSecret && isSecret(name) && item.isString())
            out.set(key, mac::secretDigest(item.string()));
        else
            out.set(key, boundedValue(item, isSecret, depth + 1));
    }
    return out;
}

} // namespace

mac::Value journalValue(const mac::Value& v, const std::function<bool(const std::string&)>& isSecret) {
    return boundedValue(v, isSecret, 0);
}

void journalBody(mac::Value& entry, std::string_view body) {
    entry.set("BodyBytes", static_cast<std::int64_t>(body.size()));
    entry.set("BodyDigest", mac::secretDigest(body));
}

void appendCapped(std::vector<mac::Value>& journal, mac::Value entry, std::size_t keep) {
    journal.push_back(std::move(entry));
    // Trimming in batches spares shifting the vector at every append: with keep at 10000, the
    // 11001st entry removes the oldest 1001 at once.
    if (journal.size() > keep + keep / 10)
        journal.erase(journal.begin(), journal.end() - static_cast<std::ptrdiff_t>(keep));
}

} // namespace simserve
