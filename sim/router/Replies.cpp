/*
 * Reads the reply templates from a two-level folder tree into one map and finds them by namespace
 * key and method. The first use that reads the tree without an error fills a static map, and later
 * uses share it. The pointers that replyTemplate hands out point into that map, so they stay valid
 * while the program runs.
 */
#include "Replies.h"

#include <fstream>
#include <sstream>

namespace simrouter {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".tmpl";

std::map<std::string, std::string> readFolder(const fs::path& folder) {
    std::map<std::string, std::string> all;
    std::error_code ec;
    for (const auto& keyFolder : fs::directory_iterator(folder, ec)) {
        if (!keyFolder.is_directory())
            continue;
        const std::string key = keyFolder.path().filename().string();
        for (const auto& file : fs::directory_iterator(keyFolder.path(), ec)) {
            if (!file.is_regular_file() || file.path().extension() != kExtension)
                continue;
            std::ifstream in(file.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // An empty file sets the fail bit of text, not of in, so it passes this test and gives
            // an empty template.
            if (!in)
                throw ReplyError("cannot read reply template " + file.path().string());
            all[key + "/" + file.path().stem().string()] = joinTemplateLines(text.str());
        }
    }
    // With an error code, a missing folder gives an end iterator instead of an exception, so that
    // case ends here too.
    if (all.empty())
        throw ReplyError("no reply templates in " + folder.string());
    return all;
}

} // namespace

fs::path replyFolder() {
#ifdef RS_ROUTER_REPLY_DIR
    return RS_ROUTER_REPLY_DIR;
#else
    return fs::current_path() / "replies";
#endif
}

std::string joinTemplateLines(const std::string& fileText) {
    std::string out;
    out.reserve(fileText.size());
    for (std::size_t i = 0; i < fileText.size(); ++i) {
        const char c = fileText[i];
        if (c == '\r' || c == '\n') {
            // Skips the whole run after a break, blank lines included: "<a>\r\n  <b>" gives
            // "<a><b>". Spaces before a break are kept.
            while (i + 1 < fileText.size() && (fileText[i + 1] == ' ' || fileText[i + 1] == '\t' ||
                                               fileText[i + 1] == '\r' || fileText[i + 1] == '\n'))
                ++i;
            continue;
        }
        out += c;
    }
    return out;
}

const std::map<std::string, std::string>& replyTemplates() {
    // A failed read throws out of the initialisation, so the next use tries again.
    static const std::map<std::string, std::string> all = readFolder(replyFolder());
    return all;
}

const std::string* replyTemplate(const std::string& key, const std::string& method) {
    const auto& all = replyTemplates();
    auto it = all.find(key + "/" + method);
    return it == all.end() ? nullptr : &it->second;
}

} // namespace simrouter
