/*
 * Takes one identifier out of a list in a shared world-state document and turns whether it was
 * there into an exit status. Each tool checks its arguments first, so a usage error (64) leaves
 * the document alone, then passes its list's key to one helper that searches and edits within a
 * single update.
 */
#include "DriverTools.h"

#include "mac/Value.h"
#include "mac/WorldState.h"

namespace systool {

namespace {

constexpr const char* kDocument = "Drivers";

// Drops the text from the document's list; false when it is not listed.
bool dropFromList(const char* key, const std::string& item) {
    bool found = false;
    mac::WorldState::update(kDocument, [&](mac::Value& doc) {
        if (!doc.isDictionary())
            doc = mac::Value(mac::Dictionary{});
        // Every entry equal to the item is left out, duplicates included, and the others keep
        // their order.
        mac::Array kept;
        for (const mac::Value& entry : doc[key].arrayValue()) {
            if (entry.asString() == item)
                found = true;
            else
                kept.push_back(entry);
        }
        // When nothing matched, the key is not written.
        if (found)
            doc.set(key, mac::Value(std::move(kept)));
    });
    return found;
}

} // namespace

int kextunload(const std::vector<std::string>& args, std::string* message) {
    if (args.size() != 2 || args[0] != "-b" || args[1].empty()) {
        *message = "usage: kextunload -b <bundle identifier>";
        return 64;
    }
    if (!dropFromList("LoadedExtensions", args[1])) {
        *message = "(kernel) Kext " + args[1] + " not found for unload request.";
        return 1;
    }
    return 0;
}

int pkgutil(const std::vector<std::string>& args, std::string* message) {
    if (args.size() != 2 || args[0] != "--forget" || args[1].empty()) {
        *message = "usage: pkgutil --forget <package id>";
        return 64;
    }
    if (!dropFromList("PackageReceipts", args[1])) {
        *message = "No receipt for '" + args[1] + "' found at '/'.";
        return 1;
    }
    return 0;
}

} // namespace systool
