#pragma once
// Turns markup files (".zinq") into element trees for one host, and makes single elements by markup name.
// Every caller gets a parser from parserWithHost; the operations of this base only report that they were sent
// to the abstract class.

#include <memory>
#include <string>

class Localizer;
class ZinqElement;
class ZinqHost;

class ZinqParser {
public:
    virtual ~ZinqParser() = default;

    // A new working parser for the host; it reads the host's resource files now.
    static std::shared_ptr<ZinqParser> parserWithHost(const std::shared_ptr<ZinqHost>& host);

    // The root of the file's tree (a Mac path or a "file://" URL), or none when the file is missing, not
    // well-formed or refused. The parser keeps the root until its next load.
    virtual std::shared_ptr<ZinqElement> loadFile(const std::string& location);
    // One element made as a start tag without attributes would make it ("Button.Big"), in no tree.
    virtual std::shared_ptr<ZinqElement> createElement(const std::string& markupName);
    // Rewrites the text of every element of the files loaded from now on; none for no rewriting.
    virtual void setLocalizer(std::shared_ptr<Localizer> localizer);
};
