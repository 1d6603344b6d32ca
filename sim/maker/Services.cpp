/*
 * Decides which of the maker's services a request is for and builds its answer from the "Maker"
 * section. route() judges by host role, path and SOAP method and gives a service name; answer()
 * passes that name to the matching handler, which returns an Answer with status, body, outcome and
 * journal details, or asks for the connection to be dropped. setSection() keeps the section and
 * the host roles derived from it in step. Registered users are the one thing requests change, and
 * they outlast a change of section. There is no locking here, so calls must be serialised by the
 * owner.
 */
#include "Services.h"

#include "Answers.h"
#include "Catalogue.h"
#include "Config.h"
#include "InternetRoute.h"
#include "world/Files.h"
#include "world/World.h"

#include <cctype>
#include <charconv>

namespace simmaker {

namespace {

// This prefix and the two paths after it all lie under kRedirectPrefix, so route() has to test
// them before the general redirect.
constexpr const char* kMetricsPrefix = "/redir/metrics/";
constexpr const char* kUpdatePath = "/redir/update/fenro/lantrove/";
constexpr const char* kUpgradeCheckPath = "/redir/update/dunmar/upgradecheck";
constexpr const char* kRedirectPrefix = "/redir/";
constexpr const char* kCaptivePrefix = "/captive/";

// The defaults hold when the section does not set its own value.
constexpr const char* kDefaultCheckPath = "/internetcheck/index.html";
constexpr const char* kDefaultMarker = "Your computer is connected to the Internet.";
constexpr const char* kDefaultUpdateNamespace = "http://update.tarvolk.lan/schemas";
constexpr const char* kDefaultRegistrationPath = "/client_service/services/registration";
constexpr const char* kDefaultRegistrationNamespace = "http://services.tarvolk.lan/schemas";

constexpr const char* kXml = "text/xml; charset=utf-8";

bool startsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, so a long text is not
    // scanned.
    return text.rfind(prefix, 0) == 0;
}

// Path text for a Location: unreserved characters kept, the rest percent-encoded.
std::string pathSegment(const std::string& text) {
    // "1.0 b" becomes "1.0%20b", and "/" becomes "%2F", so the text cannot add a path level.
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because for a negative char the shift below would give an index outside the
    // digits.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

// The first of several equal keys wins. A missing key and an empty value both give an empty
// string.
std::string firstParam(const Exchange& exchange, const std::string& key) {
    for (const auto& [k, v] : exchange.pairs)
        if (k == key)
            return v;
    return {};
}

// A member that may stand once (a dictionary) or repeatedly (an array): always a list.
mac::Array listOf(const mac::Value& member) {
    if (member.isArray())
        return member.arrayValue();
    // An empty string counts as no entry, so an element with nothing in it does not become a list
    // of one blank item.
    if (member.isNull() || (member.isString() && member.string().empty()))
        return {};
    return {member};
}

Answer soapAnswer(std::string body, std::string outcome) {
    Answer a;
    a.contentType = kXml;
    a.body = std::move(body);
    a.outcome = std::move(outcome);
    return a;
}

// The reason goes to the client in the fault and to the journal as "Reason", so both tell the same
// story.
Answer soapRefusal(int status, const std::string& code, const std::string& reason, const char* outcome) {
    Answer a = soapAnswer(answers::soapFault(code, reason), outcome);
    a.status = status;
    a.details.set("Reason", reason);
    return a;
}

// The target is given in the header, in the page for a reader and in the journal details.
Answer redirectTo(int status, const std::string& location) {
    Answer a;
    a.status = status;
    a.headers.emplace_back("Location", location);
    a.body = answers::page("Moved", location);
    a.outcome = "Redirect";
    a.details.set("Location", location);
    return a;
}

Answer wrongMethod(const Exchange& exchange, const char* allowed) {
    Answer a;
    a.status = 405;
    a.headers.emplace_back("Allow", allowed);
    a.body = answers::page("405 Method Not Allowed", exchange.method + " is not allowed here.");
    a.outcome = "BadRequest";
    return a;
}

} // namespace

// Splits before decoding, so an encoded "&" or "=" inside a value does not divide it.
// "a=1&&b&c=x=y" gives (a, 1), (b, empty) and (c, x=y): empty pieces are skipped, and only the
// first "=" separates.
std::vector<std::pair<std::string, std::string>> parseQuery(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    // The last piece sets start to one past the size, which ends the loop. An empty query runs it
    // once and adds nothing.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string piece = query.substr(start, end - start);
        if (!piece.empty()) {
            const std::size_t equals = piece.find('=');
            if (equals == std::string::npos)
                pairs.emplace_back(percentDecode(piece), std::string());
            else
                pairs.emplace_back(percentDecode(piece.substr(0, equals)), percentDecode(piece.substr(equals + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

// Decodes in one pass, so "%2541" gives "%41" and not "A". A "%" without two hex digits after it
// is kept as it stands, and so is a plus sign.
std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned value = 0;
        // The cast is needed because isxdigit() is undefined for negative values, which bytes
        // above 127 can be in a plain char.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            out.push_back(static_cast<char>(value));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

Services::Services(mac::Value section) {
    setSection(std::move(section));
}

// hosts_ is computed from section_, so both must change together. Registrations are left alone.
void Services::setSection(mac::Value section) {
    section_ = std::move(section);
    hosts_ = sim::makerHosts(section_);
}

std::vector<std::string> Services::hostNames() const {
    return sim::makerHostNames(section_);
}

// A request without a host matches no role; otherwise it would match a role the section leaves
// empty.
bool Services::serves(const std::string& host, const char* role) const {
    return !host.empty() && hosts_[role].asString() == host;
}

// Lets MakerSim give an injected server error the form the service's clients can parse.
bool Services::speaksSoap(const std::string& service) {
    return service == service::kSoftwareUpdate || service == service::kFirmwareUpdate ||
           service == service::kRegistration;
}

// One host may hold several roles, so the order of tests is the rule: exact paths before prefixes,
// and special services before downloads and pages. A path that fits nothing in one role falls
// through to the next, and an empty result means no service takes the request.
std::string Services::route(const Exchange& ex) const {
    const std::string& host = ex.host;
    // Anything but a firmware request counts as a software update, even a request that is not
    // SOAP; softwareUpdate() then refuses it with a reason.
    auto updateService = [&] {
        return ex.soap && ex.soap->method == "GetFirmwareRequest" ? service::kFirmwareUpdate : service::kSoftwareUpdate;
    };
    if (serves(host, "Redirect")) {
        if (startsWith(ex.path, kMetricsPrefix))
            return service::kMetrics;
        // When one host is both Redirect and Update, the redirect would lead back to this same
        // test without end, so the update is answered directly.
        if (ex.path == kUpdatePath)
            return section_["Update"]["RedirectToHttps"].asBool(false) && !serves(host, "Update")
                       ? service::kUpdateRedirect
                       : updateService();
        if (ex.path == kUpgradeCheckPath)
            return service::kUpgradeCheck;
        if (startsWith(ex.path, kRedirectPrefix))
            return service::kRedirect;
    }
    if (serves(host, "Update") && ex.path == kUpdatePath)
        return updateService();
    if (serves(host, "Services") && ex.path == section_["Registration"]["Path"].asString(kDefaultRegistrationPath))
        return service::kRegistration;
    if (serves(host, "Web")) {
        if (ex.path == section_["InternetCheck"]["Path"].asString(kDefaultCheckPath))
            return service::kInternetCheck;
        if (startsWith(ex.path, kCaptivePrefix))
            return service::kCaptive;
    }
    const bool pageHost = serves(host, "Web") || serves(host, "Support") || serves(host, "MainstreamSupport");
    // A host that only serves downloads takes every path, and a missing file is its 404. A host
    // that also serves pages gives a download only for a file the world has, and other paths stay
    // pages.
    if (serves(host, "Download") && (!pageHost || sim::files::path(ex.path.substr(1))))
        return service::kDownload;
    if (pageHost)
        return service::kPage;
    return {};
}

// Looks the handler up by name. Pages are not in the table: whatever matches no entry ends at
// page(), so a new service needs an entry here as well as a branch in route().
Answer Services::answer(const std::string& service, const Exchange& ex) {
    using Handler = Answer (Services::*)(const Exchange&);
    static const std::pair<const char*, Handler> kHandlers[] = {
        {service::kInternetCheck, &Services::internetCheck},
        {service::kCaptive, &Services::captive},
        {service::kMetrics, &Services::metrics},
        {service::kSoftwareUpdate, &Services::softwareUpdate},
        {service::kFirmwareUpdate, &Services::firmwareUpdate},
        {service::kUpdateRedirect, &Services::updateRedirect},
        {service::kUpgradeCheck, &Services::upgradeCheck},
        {service::kRegistration, &Services::registration},
        {service::kDownload, &Services::download},
        {service::kRedirect, &Services::redirect},
    };
    for (const auto& [name, handler] : kHandlers)
        if (service == name)
            return (this->*handler)(ex);
    return page(ex);
}

Answer Services::captive(const Exchange&) {
    Answer a;
    a.body = answers::captive();
    a.outcome = "Captive";
    return a;
}

// The verdict is judged anew for each request, so a change in the world shows at once. Its details
// go to the journal whether the check succeeds or not.
Answer Services::internetCheck(const Exchange&) {
    const mac::Value& check = section_["InternetCheck"];
    const InternetVerdict verdict = judgeInternet(check);
    Answer a;
    a.details.set("Online", verdict.online);
    if (!verdict.router.empty())
        a.details.set("Router", verdict.router);
    if (!verdict.reason.empty())
        a.details.set("Reason", verdict.reason);
    if (verdict.online) {
        a.body = answers::internetCheck(check["Marker"].asString(kDefaultMarker));
        a.outcome = "Online";
        return a;
    }
    // Chooses what a client without Internet meets: the captive page, a redirect to it, or by
    // default a dropped connection. A value other than "Captive" or "Redirect" also drops.
    const std::string offline = check["Offline"].asString("Drop");
    if (offline == "Captive") {
        a.body = answers::captive();
        a.outcome = "Captive";
    } else if (offline == "Redirect") {
        // Taking over the verdict's details replaces those redirectTo() had set, so "Location" is
        // put back from the header.
        Answer r = redirectTo(302, "http://" + hosts_["Web"].asString() + kCaptivePrefix);
        r.details = a.details;
        r.details.set("Location", r.headers.front().second);
        return r;
    } else {
        a.drop = true;
        a.outcome = "Offline";
    }
    return a;
}

Answer Services::metrics(const Exchange& ex) {
    if (ex.method != "GET" && ex.method != "HEAD")
        return wrongMethod(ex, "GET");
    Answer a;
    a.contentType = "text/plain; charset=utf-8";
    a.body = "OK\n";
    std::string rest = ex.path.substr(std::string(kMetricsPrefix).size());
    // For "/redir/metrics/a/b/" the rest is "a/b/"; without the closing slash its last part is
    // "b". With no slash left, rfind() gives npos, and adding 1 wraps to 0, which takes the whole
    // text.
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    a.details.set("Application", rest.substr(rest.rfind('/') + 1));
    return a;
}

// The checks shared by the SOAP handlers. An empty result guarantees that ex.soap is set, which is
// why callers may use it without testing. The HTTP method is checked first, since a request that
// is not a POST is never parsed as SOAP and would get a misleading reason.
std::optional<Answer> Services::refuseSoap(const Exchange& ex, const std::string& ns) {
    if (ex.method != "POST")
        return wrongMethod(ex, "POST");
    if (!ex.soap)
        return soapRefusal(500, "soapenv:Client", ex.soapError.empty() ? "no SOAP request" : ex.soapError,
                           "BadRequest");
    if (ex.soap->namespaceUri != ns)
        return soapRefusal(500, "soapenv:Client", "unknown namespace " + ex.soap->namespaceUri, "BadRequest");
    return std::nullopt;
}

Answer Services::softwareUpdate(const Exchange& ex) {
    const std::string ns = section_["Update"]["Namespace"].asString(kDefaultUpdateNamespace);
    if (auto refused = refuseSoap(ex, ns))
        return *refused;
    // Needed because route() sends every other method at the update path here.
    if (ex.soap->method != "GetSoftwareByTypeRequest")
        return soapRefusal(500, "soapenv:Client", "unknown method " + ex.soap->method, "BadRequest");
    const mac::Value& m = ex.soap->members;
    // No offer is a normal reply with its own outcome, not a fault.
    const auto offer = softwareOffer(section_, hosts_, m["InstalledSoftwareType"].asString(),
                                     m["InstalledSoftwareVersion"].asString());
    if (!offer)
        return soapAnswer(answers::noSoftwareUpdate(ns), "NoUpdate");
    Answer a = soapAnswer(answers::softwareUpdate(ns, offer->uri, offer->checksum), "Update");
    a.details.set("Offered", mac::Value::dictionary(
                                 {{"Version", offer->version}, {"URI", offer->uri}, {"Checksum", offer->checksum}}));
    return a;
}

// The method name is not tested here, because route() chooses this service only for
// GetFirmwareRequest.
Answer Services::firmwareUpdate(const Exchange& ex) {
    const std::string ns = section_["Update"]["Namespace"].asString(kDefaultUpdateNamespace);
    if (auto refused = refuseSoap(ex, ns))
        return *refused;
    // One Device arrives as a dictionary and several as an array; listOf() makes both a list. The
    // answer is for the first.
    const mac::Array devices = listOf(ex.soap->members["DeviceList"]["Device"]);
    if (devices.empty())
        return soapRefusal(500, "soapenv:Client", "no Device in DeviceList", "BadRequest");
    const mac::Value& device = devices.front();
    const auto offer = firmwareOffer(section_, hosts_, device["ModelNo"].asString(),
                                     device["HardwareVersion"].asString(), device["CurrentFirmwareVersion"].asString());
    std::string guid = device["GUID"].asString();
    std::optional<answers::FirmwareOffer> offered;
    if (offer) {
        // The catalogue entry's GUID goes before the device's own, which is sent back when the
        // entry has none or there is no offer.
        guid = offer->entry["GUID"].asString(guid);
        offered = answers::FirmwareOffer{offer->version, offer->uri, offer->checksum};
    }
    Answer a = soapAnswer(answers::firmwareUpdate(ns, guid, offered), offer ? "Update" : "NoUpdate");
    if (offer)
        a.details.set(
            "Offered",
            mac::Value::dictionary({{"Version", offer->version}, {"URI", offer->uri}, {"Checksum", offer->checksum}}));
    return a;
}

Answer Services::updateRedirect(const Exchange& ex) {
    // 307 keeps the method and body, as the update clients expect.
    return redirectTo(307,
                      "https://" + hosts_["Update"].asString() + ex.path + (ex.query.empty() ? "" : "?" + ex.query));
}

Answer Services::upgradeCheck(const Exchange& ex) {
    if (ex.method != "GET" && ex.method != "HEAD")
        return wrongMethod(ex, "GET");
    const std::string model = firstParam(ex, "model");
    const auto offer =
        firmwareOffer(section_, hosts_, model, firstParam(ex, "modelversion"), firstParam(ex, "fwversion"));
    // Without a "PageURL" in the catalogue entry the page address is built on the Web host. The
    // model comes decoded from the query, so it is encoded again: model "X 1" and version "2.0"
    // give "/dunmar/X%201/2.0".
    if (offer)
        return redirectTo(302,
                          offer->entry["PageURL"].asString("http://" + hosts_["Web"].asString() + "/dunmar/" +
                                                           pathSegment(model) + "/" + pathSegment(offer->version)));
    Answer a;
    a.body = answers::page("Firmware", "There is no newer firmware for " + model + ".");
    a.outcome = "Current";
    return a;
}

// Checks from the outside in: SOAP form, method name, SOAPAction, user name, then what the method
// itself needs. Nothing is stored before the checks that apply have passed.
Answer Services::registration(const Exchange& ex) {
    const std::string ns = section_["Registration"]["Namespace"].asString(kDefaultRegistrationNamespace);
    if (auto refused = refuseSoap(ex, ns))
        return *refused;
    const std::string& method = ex.soap->method;
    if (method != "createStubUser" && method != "setAttributes" && method != "setEmailNotification")
        return soapRefusal(500, "soapenv:Client", "unknown method " + method, "BadRequest");
    // The header must hold the namespace, a slash and the method, with the quotation marks
    // included. A missing header is an empty optional, which never equals a string, so it is
    // refused as well.
    if (ex.soapAction != "\"" + ns + "/" + method + "\"")
        return soapRefusal(500, "soapenv:Client", "SOAPAction does not name " + method, "BadRequest");
    const mac::Value& m = ex.soap->members;
    const std::string user = m["username"].asString();
    if (user.empty())
        return soapRefusal(500, "soapenv:Client", "no username", "Fault");
    mac::Dictionary& users = registrations_.mutableDictionary();
    if (method == "createStubUser") {
        // Creating a user who exists succeeds and keeps the stored attributes and notifications,
        // so a client may repeat the call.
        if (!users.count(user))
            users[user] = mac::Value::dictionary(
                {{"Attributes", mac::Value(mac::Dictionary{})}, {"Notifications", mac::Value(mac::Dictionary{})}});
        return soapAnswer(answers::registration(ns, method), "OK");
    }
    auto found = users.find(user);
    // The other two methods need createStubUser to have come first.
    if (found == users.end())
        return soapRefusal(500, "soapenv:Server", "no such user " + user, "Fault");
    if (method == "setAttributes") {
        if (m["clientTypeCode"].asString() != kClientTypeCode)
            return soapRefusal(500, "soapenv:Client", "unknown client type", "Fault");
        struct Group {
            const char* element;
            const char* entry;
            const char* kind;
        };
        // Each row gives the list element, its repeated entry and the key the values are stored
        // under. Numbers and dates are kept as the text the client sent.
        const Group groups[] = {{"stringAttributes", "StringAttribute", "string"},
                                {"numberAttributes", "NumberAttribute", "number"},
                                {"dateAttributes", "DateAttribute", "date"}};
        mac::Dictionary& attributes = found->second.mutableDictionary()["Attributes"].mutableDictionary();
        for (const auto& group : groups) {
            mac::Value& stored = attributes[group.kind];
            // A kind is set up at its first use. Later calls merge into it: a name sent again
            // takes the new value, and the others stay.
            if (!stored.isDictionary())
                stored = mac::Value(mac::Dictionary{});
            for (const auto& attribute : listOf(m["attributes"][group.element][group.entry]))
                stored.set(attribute["name"].asString(), attribute["value"].asString());
        }
    } else {
        // Only the exact text "true" turns a topic on; anything else, or nothing, stores false.
        found->second.mutableDictionary()["Notifications"].set(m["notificationTopic"].asString(),
                                                               m["enabled"].asString() == "true");
    }
    return soapAnswer(answers::registration(ns, method), "OK");
}

Answer Services::download(const Exchange& ex) {
    if (ex.method != "GET" && ex.method != "HEAD")
        return wrongMethod(ex, "GET");
    const std::string name = ex.path.substr(1);
    Answer a;
    // Set before the file is read, so a failed download is journalled with its name too.
    a.details.set("File", name);
    const auto bytes = sim::files::read(name);
    if (!bytes) {
        a.status = 404;
        a.body = answers::notFound(ex.path);
        a.outcome = "NotFound";
        return a;
    }
    // The length test keeps substr() within the name, and means that a file called just ".zip" is
    // sent as plain bytes.
    a.contentType =
        name.size() > 4 && name.substr(name.size() - 4) == ".zip" ? "application/zip" : "application/octet-stream";
    a.body = *bytes;
    a.details.set("Length", static_cast<long long>(bytes->size()));
    return a;
}

Answer Services::redirect(const Exchange& ex) {
    // The section's "Redirects" are looked up by the full path. Without an entry the rest of the
    // path is kept on the Web host: "/redir/a/b" leads to "/a/b".
    std::string location = section_["Redirects"][ex.path].asString("http://" + hosts_["Web"].asString() + "/" +
                                                                   ex.path.substr(std::string(kRedirectPrefix).size()));
    // A target that already has a query gets the request's own joined with "&", so that there is
    // one "?" in the result.
    if (!ex.query.empty())
        location += (location.find('?') == std::string::npos ? "?" : "&") + ex.query;
    return redirectTo(302, location);
}

Answer Services::page(const Exchange& ex) {
    if (ex.method != "GET" && ex.method != "HEAD")
        return wrongMethod(ex, "GET");
    Answer a;
    a.outcome = "Page";
    const mac::Value& pages = section_["Pages"];
    // A page for this very host goes before one shared by path alone. With neither, a simple page
    // naming host and path is made, so an unknown path on a page host is not a 404.
    if (const mac::Value* own = pages.find(ex.host + ex.path))
        a.body = own->asString();
    else if (const mac::Value* shared = pages.find(ex.path))
        a.body = shared->asString();
    else
        a.body = answers::page("Tarvolk", ex.host + ex.path);
    return a;
}

} // namespace simmaker
