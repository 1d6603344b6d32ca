// localize-markup: writes each shipped language's copy of the markup files.
//
// Every window, page and sheet has one markup source in resources/markup. Its localizable texts are
// written as string references into the language tables (resources/lcid/<lcid>/resource_strings.dyv):
//   $(10050)   the text of string 10050, a "<LineBreak/>" in it as a line feed
//   $t(10050)  the same as a control title: every "&" (the access-key marker) removed
// A reference may stand in an attribute value or in element text. The program writes
// OUT/lcid/<lcid>/<name>.zinq for every language folder that has a string table, with each reference
// replaced by the XML-escaped text, so the languages differ only in their tables.
//
// Usage: localize-markup OUT STRINGS-FOLDER MARKUP-FILE...
// Exit status 1, with "file:line: ..." on standard error, for a reference to a string that a table
// lacks, a malformed reference, or a file that cannot be read or written; nothing is left half written.

#include "text/XmlEscape.h"

#include <expat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using StringTable = std::map<unsigned long, std::string>;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void XMLCALL startTableElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    if (std::string(name) != "LocalizableString")
        return;
    const char* id = nullptr;
    const char* text = nullptr;
    for (int i = 0; attributes[i]; i += 2) {
        if (std::string(attributes[i]) == "RcFileId")
            id = attributes[i + 1];
        else if (std::string(attributes[i]) == "BaseText")
            text = attributes[i + 1];
    }
    if (!id || !text)
        return;
    char* end = nullptr;
    unsigned long number = std::strtoul(id, &end, 10);
    if (end == id || *end != '\0')
        return;
    std::string value = text;
    replaceAll(value, "<LineBreak/>", "\n");
    replaceAll(value, "\r\n", "\n");
    (*static_cast<StringTable*>(data))[number] = value;
}

StringTable readTable(const fs::path& path) {
    const std::string bytes = readFile(path);
    StringTable table;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &table);
    XML_SetElementHandler(parser, startTableElement, nullptr);
    const bool parsed = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) != XML_STATUS_ERROR;
    const std::string error = parsed ? "" : XML_ErrorString(XML_GetErrorCode(parser));
    const unsigned long line = parsed ? 0 : XML_GetCurrentLineNumber(parser);
    XML_ParserFree(parser);
    if (!parsed)
        throw std::runtime_error(path.string() + ":" + std::to_string(line) + ": " + error);
    return table;
}

std::string localized(const std::string& source, const fs::path& file, const StringTable& table,
                      const std::string& language) {
    std::string out;
    size_t line = 1;
    size_t at = 0;
    while (at < source.size()) {
        const size_t mark = source.find('$', at);
        for (size_t i = at; i < std::min(mark, source.size()); ++i)
            line += source[i] == '\n';
        if (mark == std::string::npos) {
            out.append(source, at, std::string::npos);
            break;
        }
        out.append(source, at, mark - at);
        bool title = false;
        size_t open = mark + 1;
        if (open < source.size() && source[open] == 't') {
            title = true;
            ++open;
        }
        if (open >= source.size() || source[open] != '(') {
            out += '$'; // a dollar sign that starts no reference stays
            at = mark + 1;
            continue;
        }
        const size_t close = source.find(')', open);
        const std::string digits = close == std::string::npos ? "" : source.substr(open + 1, close - open - 1);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error(file.string() + ":" + std::to_string(line) +
                                     ": a string reference is written $(digits) or $t(digits)");
        const auto found = table.find(std::stoul(digits));
        if (found == table.end())
            throw std::runtime_error(file.string() + ":" + std::to_string(line) + ": string " + digits +
                                     " is missing from the " + language + " table");
        std::string text = found->second;
        if (title)
            replaceAll(text, "&", "");
        // A reference may stand in an attribute value: its line feeds and tabs are written as references,
        // which a parser keeps where it would read the characters as spaces.
        out +=
            text::escapeXml(text, text::XmlEscapes::FiveEntities | text::XmlEscapes::LineFeed | text::XmlEscapes::Tab);
        at = close + 1;
    }
    return out;
}

void writeAtomically(const fs::path& path, const std::string& bytes) {
    const fs::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush())
            throw std::runtime_error(partial.string() + ": cannot be written");
    }
    fs::rename(partial, path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: localize-markup OUT STRINGS-FOLDER MARKUP-FILE...\n";
        return 2;
    }
    try {
        const fs::path out = argv[1];
        const fs::path strings = argv[2];
        std::vector<fs::path> sources(argv + 3, argv + argc);
        std::map<std::string, StringTable> tables;
        for (const auto& entry : fs::directory_iterator(strings)) {
            const fs::path table = entry.path() / "resource_strings.dyv";
            if (entry.is_directory() && fs::exists(table))
                tables[entry.path().filename().string()] = readTable(table);
        }
        // Every language is checked before anything is written, so a missing text leaves the old copies.
        std::map<fs::path, std::string> results;
        for (const auto& [language, table] : tables)
            for (const fs::path& source : sources)
                results[out / "lcid" / language / source.filename()] =
                    localized(readFile(source), source, table, language);
        for (const auto& [language, table] : tables) {
            const fs::path folder = out / "lcid" / language;
            fs::create_directories(folder);
            // Copies of markup files that no longer have a source go.
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".zinq" && !results.count(entry.path()))
                    fs::remove(entry.path());
        }
        for (const auto& [path, bytes] : results)
            writeAtomically(path, bytes);
    } catch (const std::exception& error) {
        std::cerr << "localize-markup: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
