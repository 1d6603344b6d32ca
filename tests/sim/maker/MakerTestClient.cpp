/*
 * Sends HTTP requests to a running maker simulator and sets up the world that it serves. The
 * fixture merges a test's overrides into a base section, writes the world to a temporary root and
 * only then starts the simulator. fetch() passes each request through libcurl and an HttpGate and
 * follows redirects itself, so that a test can see each address on the way. The remaining
 * functions build the SOAP bodies that post() sends.
 */
#include "MakerTestClient.h"

#include "mac/HttpGate.h"
#include "world/World.h"

#include <cctype>

namespace simmaker::test {

namespace {

// Both handles come from libcurl and must go back to its own cleanup functions; a plain delete
// would be wrong. The overloads let one deleter serve both smart pointers.
struct CurlFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl may deliver a body in several pieces, not null-terminated, so each is appended by its
// length. Returning a different count would abort the transfer.
size_t collectBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Turns "Content-Type: text/xml\r\n" into "content-type" and "text/xml". The lower case lets tests
// look names up in one spelling. A line with no colon, such as the status line, is skipped, and a
// repeated header keeps its last value.
size_t collectHeader(char* data, size_t size, size_t count, void* out) {
    std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.erase(value.begin());
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
            value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
    }
    return size * count;
}

// A nonzero result makes libcurl abort the transfer. The flag is atomic so that another thread can
// raise it while fetch() is blocked.
int checkAbandon(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

} // namespace

FetchReply fetch(const FetchRequest& request) {
    // The static runs libcurl's global setup once, on the first call, even if several threads
    // fetch at the same time.
    static const bool initialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    (void)initialised;
    FetchReply reply;
    std::unique_ptr<CURL, CurlFree> handle(curl_easy_init());
    std::unique_ptr<curl_slist, CurlFree> headers;
    // Appending returns the head of the list, so ownership is released to the call and taken back
    // with its result. libcurl does not copy the list, which therefore lives until the function
    // ends.
    for (const auto& h : request.headers)
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    mac::HttpGate gate;
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.abandon) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &checkAbandon);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, request.abandon);
        // Progress calls are off by default, and without this line checkAbandon would not run.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    if (request.method == "POST") {
        // libcurl keeps only the pointer to this data. The body belongs to the caller's request,
        // which outlives the transfers.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    reply.code = gate.configure(h, request.url.c_str());
    // If the gate refuses the address, nothing is sent, and visited stays empty.
    if (reply.code != CURLE_OK) {
        reply.error = gate.error();
        return reply;
    }
    reply.visited.push_back(request.url);
    // The limit of five transfers ends a redirect loop. Body and headers are cleared on each pass,
    // so the reply describes the last response only.
    for (int hop = 0; hop < 5; ++hop) {
        reply.body.clear();
        reply.headers.clear();
        reply.code = curl_easy_perform(h);
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
        if (reply.code != CURLE_OK || !request.followRedirects || reply.status < 300 || reply.status > 399)
            break;
        // The address is noted before the next pass clears the headers. visited holds it as the
        // server wrote it.
        const std::string next = reply.header("location");
        reply.code = gate.followRedirect(h);
        if (reply.code != CURLE_OK) {
            reply.error = gate.error();
            break;
        }
        reply.visited.push_back(next);
    }
    // A message from the gate is kept, and libcurl's general text only fills in when there is
    // none.
    if (reply.code != CURLE_OK && reply.error.empty())
        reply.error = curl_easy_strerror(reply.code);
    return reply;
}

FetchReply post(const std::string& url, const std::string& body, std::vector<std::string> headers) {
    headers.push_back("Content-Type: text/xml; charset=utf-8");
    return fetch({url, "POST", body, std::move(headers)});
}

mac::Value MakerFixture::baseSection() {
    return mac::Value::dictionary({
        {"Update",
         mac::Value::dictionary({
             {"Software", mac::Value::array({mac::Value::dictionary(
                              {{"Type", "Ktx-Vd52"}, {"Version", "1.5"}, {"File", "updates/Rurarud-1.5.zip"}})})},
             {"Firmware", mac::Value::array({mac::Value::dictionary({{"Model", "Tw373"},
                                                                     {"HardwareVersion", "2"},
                                                                     {"Version", "2.1.40.140000"},
                                                                     {"File", "firmware/Tw373-2.1.40.bin"}})})},
         })},
        {"Redirects", mac::Value::dictionary({{"/redir/support/fenro/lantrove/wirelessprinter",
                                               "http://support.tarvolk.lan/support/printers"}})},
    });
}

// The names match the File entries of baseSection(), so both have to change together.
mac::Value MakerFixture::baseFiles() {
    return mac::Value::dictionary({
        {"updates/Rurarud-1.5.zip",
         mac::Value::dictionary({{"Zip", mac::Value::dictionary({{"Rurarud.app/", ""},
                                                                 {"Rurarud.app/Contents/Info.plist", "<plist/>"}})}})},
        {"firmware/Tw373-2.1.40.bin", mac::Value::dictionary({{"Text", std::string(3000, 'F')}})},
    });
}

// Overrides replace whole top-level keys and are not merged deeper. Files that are not a
// dictionary mean the base files. The same section goes into the world and into the maker's
// options, so the two agree.
MakerFixture::MakerFixture(const mac::Value& makerOverrides, const mac::Value& files) {
    mac::Value section = baseSection();
    for (const auto& [key, value] : makerOverrides.dictionaryValue())
        section.set(key, value);
    mac::Value world = testsupport::TempRoot::smallWorld();
    world.set("Maker", section);
    world.set("Files", files.isDictionary() ? files : baseFiles());
    root_ = std::make_unique<testsupport::TempRoot>(world);
    MakerOptions options = MakerOptions::fromSection(section);
    options.worldState = true;
    maker_ = std::make_unique<MakerSim>(options);
    maker_->start();
}

MakerFixture::~MakerFixture() {
    // The maker goes first, so that it is no longer running when its temporary root is removed.
    maker_.reset();
    root_.reset();
}

// Nothing is escaped here, so callers must pass members as valid XML. The namespace is declared as
// the default on the method element, and its members inherit it.
std::string soapEnvelope(const std::string& method, const std::string& ns, const std::string& members) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body><" +
           method + " xmlns=\"" + ns + "\">" + members + "</" + method + "></soap:Body></soap:Envelope>";
}

std::string softwareRequest(const std::string& type, const std::string& version) {
    return soapEnvelope("GetSoftwareByTypeRequest", kUpdateNamespace,
                        "<SerialNumber></SerialNumber><GUID>00000000-0000-0000-0000-000000000000</GUID>"
                        "<InstalledSoftwareType>" +
                            type + "</InstalledSoftwareType><InstalledSoftwareVersion>" + version +
                            "</InstalledSoftwareVersion><OSName>OSX_10_8</OSName>");
}

// The GUID sits inside the Device element here, whereas softwareRequest() has it directly under
// the method.
std::string firmwareRequest(const std::string& model, const std::string& hardware, const std::string& firmware,
                            const std::string& guid) {
    return soapEnvelope("GetFirmwareRequest", kUpdateNamespace,
                        "<LanguageCode></LanguageCode><CountryCode></CountryCode><ServiceProvider></ServiceProvider>"
                        "<DeviceList><Device><MacAddress></MacAddress><HardwareVersion>" +
                            hardware + "</HardwareVersion><ModelNo>" + model + "</ModelNo><CurrentFirmwareVersion>" +
                            firmware + "</CurrentFirmwareVersion><GUID>" + guid + "</GUID></Device></DeviceList>");
}

} // namespace simmaker::test
