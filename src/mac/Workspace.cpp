/*
 * Opens files and URLs and launches applications, recording each success in the journal. The
 * world's Workspace document decides whether processes are really started; if not, a launch just
 * checks that the item exists and records it. Real launches share one path: a Task is given its
 * program, startDetached() sets its environment and starts it, and the pid is recorded. Failures
 * return false and leave no journal entry here.
 */
#include "mac/Workspace.h"

#include "mac/Bundle.h"
#include "mac/Exception.h"
#include "mac/FileManager.h"
#include "mac/Journal.h"
#include "mac/OwnedExecutable.h"
#include "mac/SignedApplication.h"
#include "mac/Task.h"
#include "mac/WorldState.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace mac {

namespace {

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The percent sign is missing on purpose: isWellFormedURL() checks it together with its two hex
// digits.
bool isURLCharacter(char c) {
    if (std::isalnum(static_cast<unsigned char>(c)))
        return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

// tolower is undefined for negative values, so each character passes through unsigned char.
std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The decoded path of a file URL ("file:///Library/x" or "file://localhost/Library/x"); empty when it
// has another host or no path.
std::string filePathOf(const std::string& url) {
    std::string rest = url.substr(url.find(':') + 1);
    if (rest.rfind("//", 0) == 0) {
        rest.erase(0, 2);
        const std::size_t slash = rest.find('/');
        const std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
        if (!host.empty() && lowerCase(host) != "localhost")
            return {};
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    // The query and fragment are cut off before decoding, so an escaped %3F stays in the file name
    // as a question mark.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size()) {
            path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path.rfind('/', 0) == 0 ? path : std::string();
}

} // namespace

bool Workspace::isWellFormedURL(const std::string& url) {
    const std::size_t colon = url.find(':');
    // A scheme needs at least one character and must begin with a letter, so ":x" and "1a:x" are
    // refused.
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isSchemeCharacter(url[i]))
            return false;
    for (std::size_t i = colon + 1; i < url.size(); ++i) {
        if (url[i] == '%') {
            // Both digits must lie within the text, so a URL ending in "%4" is refused. The skip
            // after it keeps the digits from being checked again.
            if (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(url[i + 2])))
                return false;
            i += 2;
        } else if (!isURLCharacter(url[i])) {
            return false;
        }
    }
    const std::string scheme = lowerCase(url.substr(0, colon));
    if (scheme == "http" || scheme == "https") {
        const std::string rest = url.substr(colon + 1);
        if (rest.rfind("//", 0) != 0)
            return false;
        const std::size_t hostEnd = rest.find_first_of("/?#", 2);
        const std::string authority = rest.substr(2, hostEnd == std::string::npos ? std::string::npos : hostEnd - 2);
        const std::string host =
            authority.substr(authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
        if (host.empty() || host[0] == ':')
            return false;
    }
    return true;
}

namespace {

// An absolute Mac path of an existing item, recorded under the kind.
bool recordExisting(const char* kind, const std::string& macPath) {
    // The empty test comes first because the next one reads the first character.
    if (macPath.empty() || macPath[0] != '/' || !FileManager::fileExistsAtPath(macPath))
        return false;
    Journal::record(kind, Value::dictionary({{"Path", macPath}}));
    return true;
}

} // namespace

bool Workspace::openFile(const std::string& macPath) {
    return recordExisting(kWorkspaceOpenFileJournalKind, macPath);
}

namespace {

// The bundle an application path names: the path itself, or the bundle whose Contents/MacOS holds the
// executable; empty for an executable outside a bundle.
std::string bundleOfApplication(const std::string& macPath, bool* isBundle) {
    *isBundle = Bundle::atPath(macPath)->infoDictionary().isDictionary();
    if (*isBundle)
        return macPath;
    // "/A/Foo.app/Contents/MacOS/foo" gives "/A/Foo.app". A further slash after the marker means
    // the program lies deeper than the MacOS folder, and then no bundle is named.
    const std::string marker = "/Contents/MacOS/";
    const std::size_t at = macPath.rfind(marker);
    if (at == std::string::npos || macPath.find('/', at + marker.size()) != std::string::npos)
        return {};
    return macPath.substr(0, at);
}

// This process's environment with the bundle as the child's main bundle (none: the child has none).
std::map<std::string, std::string> environmentWithMainBundle(const std::string& bundle) {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        // Splits at the first equals sign, since a value may contain more of them. An entry
        // without one is left out.
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Without the erase, a child outside a bundle would inherit the main bundle of this process.
    if (bundle.empty())
        environment.erase("RS_MAIN_BUNDLE");
    else
        environment["RS_MAIN_BUNDLE"] = bundle;
    return environment;
}

// Starts the prepared task detached, as a process of this Mac; its pid, or -1.
pid_t startDetached(Task& task, const std::string& bundle) {
    // All settings are made before launch(), which starts the process with them.
    task.setEnvironment(environmentWithMainBundle(bundle));
    task.setStandardInputNull();
    task.setCaptureOutput(false);
    task.setCaptureError(false);
    // The application outlives a launcher that quits right after starting it.
    task.setDetached(true);
    try {
        task.launch();
    } catch (const Exception&) {
        // Callers test the pid alone, so a failed launch is turned into -1 here.
        return -1;
    }
    return task.processIdentifier();
}

// Starts the application as a process of this Mac with the bundle as its main bundle and the arguments;
// its pid, or -1.
pid_t startApplication(const std::string& macPath, const std::vector<std::string>& arguments = {}) {
    bool isBundle = false;
    const std::string bundle = bundleOfApplication(macPath, &isBundle);
    // A bundle path runs the executable the bundle names. Any other path is run itself, though a
    // bundle around it still becomes the child's main bundle. An empty program means the bundle
    // names none.
    const std::string program = isBundle ? Bundle::atPath(bundle)->executablePath() : macPath;
    if (program.empty())
        return -1;
    Task task;
    task.setLaunchPath(program);
    task.setArguments(arguments);
    return startDetached(task, bundle);
}

// The application that opens a URL of the scheme: in a world that starts applications, its browser (the
// "Workspace" document's "Browser") for web addresses and file URLs; none (the URL is only recorded) else.
std::string applicationForScheme(const std::string& scheme) {
    // Compares exactly, so the caller must pass the scheme in lower case, as openURL() does.
    if (scheme != "http" && scheme != "https" && scheme != "file")
        return {};
    // The document is read once, so both keys come from the same state. A missing
    // StartsApplications reads as false and a missing Browser as an empty string; either way no
    // application is chosen.
    const Value workspace = WorldState::read(kWorkspaceWorldDocument);
    return workspace["StartsApplications"].asBool() ? workspace["Browser"].asString() : std::string();
}

bool recordLaunch(const std::string& macPath, pid_t pid) {
    // A start that failed arrives as -1 and is not journalled.
    if (pid <= 0)
        return false;
    Journal::record(
        kWorkspaceLaunchApplicationJournalKind,
        Value::dictionary({{"Path", macPath}, {"ProcessIdentifier", Value(static_cast<std::int64_t>(pid))}}));
    return true;
}

} // namespace

bool Workspace::openURL(const std::string& url) {
    // This check must come first: finding the scheme and decoding the file path both rely on it.
    if (!isWellFormedURL(url))
        return false;
    const std::string scheme = lowerCase(url.substr(0, url.find(':')));
    if (scheme == "file") {
        const std::string path = filePathOf(url);
        if (path.empty() || !FileManager::fileExistsAtPath(path))
            return false;
    }
    Value entry = Value::dictionary({{"URL", url}});
    const std::string application = applicationForScheme(scheme);
    // With no application chosen, the URL is simply recorded and the call succeeds.
    if (!application.empty()) {
        if (application[0] != '/' || !FileManager::fileExistsAtPath(application))
            return false;
        // The URL is passed on as it was given, as the only argument. The entry is recorded after
        // the start, so a browser that does not start leaves no trace of an opened URL.
        const pid_t pid = startApplication(application, {url});
        if (pid <= 0)
            return false;
        entry.set("Application", application);
        entry.set("ProcessIdentifier", Value(static_cast<std::int64_t>(pid)));
    }
    Journal::record(kWorkspaceOpenURLJournalKind, entry);
    return true;
}

bool Workspace::launchApplication(const std::string& macPath) {
    if (!startsApplications())
        return recordExisting(kWorkspaceLaunchApplicationJournalKind, macPath);
    // Repeats the test of recordExisting() without its record, since the entry here has to wait
    // for the pid.
    if (macPath.empty() || macPath[0] != '/' || !FileManager::fileExistsAtPath(macPath))
        return false;
    return recordLaunch(macPath, startApplication(macPath));
}

bool Workspace::launchSignedApplication(const SignedApplication& application) {
    if (!startsApplications())
        return recordExisting(kWorkspaceLaunchApplicationJournalKind, application.bundlePath);
    Task task;
    // get() leaves ownership with the application object, which must therefore stay alive until
    // startDetached() returns.
    task.setLaunchDescriptor(application.image.get(), application.executablePath);
    return recordLaunch(application.bundlePath, startDetached(task, application.bundlePath));
}

bool Workspace::launchOwnedExecutable(const OwnedExecutable& executable) {
    if (!startsApplications())
        return recordExisting(kWorkspaceLaunchApplicationJournalKind, executable.executablePath);
    Task task;
    task.setLaunchDescriptor(executable.program.get(), executable.executablePath);
    // The journal gets the executable's path, while the bundle path only sets the child's main
    // bundle; when it is empty the child has none.
    return recordLaunch(executable.executablePath, startDetached(task, executable.bundlePath));
}

bool Workspace::startsApplications() {
    // Reads the document on each call, so a change to it takes effect at the next launch.
    return WorldState::read(kWorkspaceWorldDocument)["StartsApplications"].asBool();
}

} // namespace mac
