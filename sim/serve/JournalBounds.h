#pragma once
// What a simulator's journal keeps of a request, so that a hostile or careless client can neither
// fill memory or disk through it nor read a secret back from it: texts cut, containers bounded,
// secrets and request bodies as digests (mac::secretDigest), and a cap on the entries kept in memory
// (the platform journal keeps every entry, each bounded).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mac/Value.h"

namespace simserve {

constexpr std::size_t kJournalTextBytes = 256;
constexpr std::size_t kJournalItems = 64;
constexpr int kJournalDepth = 8;
constexpr std::size_t kJournalEntries = 10000;

// v as a journal shows it: texts longer than kJournalTextBytes cut and marked with their size, at most
// kJournalItems items per container and kJournalDepth levels; a dictionary's text member whose name
// isSecret names becomes its digest.
mac::Value journalValue(const mac::Value& v, const std::function<bool(const std::string&)>& isSecret = {});

// Sets "BodyBytes" and "BodyDigest" (mac::secretDigest) of the entry: the body itself is never kept.
void journalBody(mac::Value& entry, std::string_view body);

// Appends the entry, dropping the oldest once more than kJournalEntries (and a tenth) are kept.
void appendCapped(std::vector<mac::Value>& journal, mac::Value entry, std::size_t keep = kJournalEntries);

} // namespace simserve
