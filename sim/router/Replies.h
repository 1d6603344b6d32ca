#pragma once
// The reply templates: for each method the router answers, the members that follow its Result,
// written in the simulator's template language (see Template.h). They are data files, one per
// method: replies/<key>/<Method>.tmpl, where key is the namespace key ("HNAP1", "DSLRouter",
// "Vadrel", "HotSpot"). An empty file answers the Result alone. Line breaks and the indentation that
// follows them only lay the file out and are not part of the reply. The names are the wire names of
// the HNAP vocabulary, odd spellings included.

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace simrouter {

class ReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder of the reply templates (the source folder's replies/).
std::filesystem::path replyFolder();

// Every template, keyed "<key>/<Method>", read once from replyFolder(). Throws ReplyError when the
// folder holds no template or a file cannot be read.
const std::map<std::string, std::string>& replyTemplates();

// The template of a method of a namespace key; null when the simulator does not implement the method.
const std::string* replyTemplate(const std::string& key, const std::string& method);

// A template file's text as a template: line breaks and the indentation after them removed.
std::string joinTemplateLines(const std::string& fileText);

} // namespace simrouter
