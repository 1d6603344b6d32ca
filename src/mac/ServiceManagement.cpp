/*
 * Grants authorizations and uses them to have a privileged helper blessed. A granted authorization
 * is a random token plus a file of that name in the grant folder, listing the rights; the token is
 * what blessJob hands to the external blessing program. The grant lasts as long as the
 * Authorization object, whose destructor removes the file. The remaining functions look up job and
 * embedded property-list dictionaries and answer a null value when there is none.
 */
#include "mac/ServiceManagement.h"

#include "mac/Bundle.h"
#include "mac/Exception.h"
#include "mac/Host.h"
#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/Task.h"
#include "mac/WorldState.h"
#include "text/Hex.h"

#include <algorithm>
#include <fstream>
#include <random>

namespace mac {

namespace fs = std::filesystem;

namespace {

// The token doubles as the grant's file name, and 32 hexadecimal digits always form a single plain
// path component.
std::string newToken() {
    std::random_device rd;
    std::string token;
    for (int i = 0; i < 32; ++i)
        token += text::hexDigit(rd(), text::HexCase::Lower);
    return token;
}

std::string promptAnswer() {
    Value doc = WorldState::read("Authorization");
    // An "Answer" that is not a string counts as absent, and the host's setting decides.
    if (doc["Answer"].isString())
        return doc["Answer"].string();
    return Host::description()["Authorization"].asString("Allow");
}

std::string trimmedMessage(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// An unmappable path, an unreadable list and a key that holds no dictionary all end in the same
// null value.
Value embedded(const std::string& executableMacPath, const char* key) {
    auto host = PlatformRoot::tryMap(executableMacPath + ".embedded.plist");
    if (!host)
        return Value();
    auto plist = readPlistFile(*host);
    return plist && (*plist)[key].isDictionary() ? (*plist)[key] : Value();
}

} // namespace

fs::path Authorization::grantFolder() {
    return PlatformRoot::stateFolder() / "authorization";
}

OSStatus Authorization::create(const std::vector<std::string>& rights, std::uint32_t flags,
                               std::shared_ptr<Authorization>* out) {
    // Dropping the caller's previous reference may destroy that authorization, and its grant file
    // with it.
    if (out)
        out->reset();
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<Authorization> auth(new Authorization());
    auth->rights_ = rights;
    // Nothing is asked here, so the reference succeeds without a token. hasRight then answers
    // false even for the rights it was created with.
    if (rights.empty() || !(flags & kAuthorizationFlagExtendRights)) {
        if (out)
            *out = auth;
        return errAuthorizationSuccess;
    }
    std::string answer = promptAnswer();
    bool interactive = flags & kAuthorizationFlagInteractionAllowed;
    // Recorded before the answer is acted on, so prompts that end in a refusal appear in the
    // journal as well.
    Journal::record("AuthorizationPrompt", Value::dictionary({{"Rights", Value(Array(rights.begin(), rights.end()))},
                                                              {"Interactive", interactive},
                                                              {"Answer", answer}}));
    if (!interactive)
        return errAuthorizationInteractionNotAllowed;
    if (answer == "Cancel")
        return errAuthorizationCanceled;
    // Any text other than exactly "Allow" or "Cancel" is a denial.
    if (answer != "Allow")
        return errAuthorizationDenied;
    // Set before the file is written: if writing fails, auth is destroyed on return and its
    // destructor removes whatever was left under this name.
    auth->token_ = newToken();
    std::error_code ec;
    PlatformRoot::makePrivateFolders(grantFolder());
    Value grant = Value::dictionary({{"Rights", Value(Array(rights.begin(), rights.end()))}});
    if (!writePlistFile(grantFolder() / auth->token_, grant))
        return errAuthorizationInvalidSet;
    fs::permissions(grantFolder() / auth->token_, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (out)
        *out = auth;
    return errAuthorizationSuccess;
}

// Runs when the last shared reference goes, so a caller must keep one until the blessing program
// has checked the grant.
Authorization::~Authorization() {
    free(kAuthorizationFlagDestroyRights);
}

// Without the destroy flag nothing changes and the grant lives on. Clearing the token makes a
// second call harmless and turns hasRight false.
void Authorization::free(std::uint32_t flags) {
    if (!(flags & kAuthorizationFlagDestroyRights) || token_.empty())
        return;
    std::error_code ec;
    fs::remove(grantFolder() / token_, ec);
    token_.clear();
}

bool Authorization::hasRight(const std::string& right) const {
    return !token_.empty() && std::find(rights_.begin(), rights_.end(), right) != rights_.end();
}

namespace ServiceManagement {

Value copyJobDictionary(const std::string& domain, const std::string& label) {
    if (domain != kSMDomainSystemLaunchd)
        return Value();
    Value job = WorldState::read("launchd")["Jobs"][label];
    return job.isDictionary() ? job : Value();
}

bool blessJob(const std::string& domain, const std::string& label, const std::shared_ptr<Authorization>& auth,
              std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (domain != kSMDomainSystemLaunchd)
        return fail("The domain is not supported.");
    // hasRight also needs a token, so an authorization already freed with the destroy flag, or one
    // made without a prompt, stops here.
    if (!auth || !auth->hasRight(kSMRightBlessPrivilegedHelper))
        return fail("The authorization does not carry the right to bless a helper.");
    Task task;
    task.setLaunchPath(kJobBlessProgram);
    task.setArguments({"--label", label, "--bundle", Bundle::main()->bundlePath(), "--authorization", auth->token()});
    std::string out, err;
    try {
        task.launch();
    } catch (const Exception& e) {
        return fail("The job-blessing service is not available: " + e.reason());
    }
    // The output is drained before waiting; a program that filled its pipe while nobody read would
    // block and never exit.
    task.readToEnd(&out, &err);
    task.waitUntilExit();
    // The program's error text becomes the caller's message, with a general sentence in its place
    // when it wrote none.
    if (task.terminationStatus() != 0)
        return fail(trimmedMessage(err.empty() ? "The helper could not be blessed." : err));
    return true;
}

Value copyEmbeddedInfoDictionary(const std::string& executableMacPath) {
    return embedded(executableMacPath, "Info");
}

Value copyEmbeddedLaunchdDictionary(const std::string& executableMacPath) {
    return embedded(executableMacPath, "Launchd");
}

} // namespace ServiceManagement

} // namespace mac
