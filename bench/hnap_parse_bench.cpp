// What the HNAP kit costs on top of the libraries it drives, on the path a call takes:
// - its response parser against expat, each sample response on its own: the body goes through the
//   exchange's receive step (UTF-8 repair, then the parser) and the finished tree through the schema
//   validation, against the same bytes fed to expat the same way (the body, then the end of the
//   document) with handlers that do nothing. KitVersusExpat/<response> reports the ratio as a
//   counter (target: at most 1.6 for each response);
// - a whole GetWanSettings call through Zek::Device (request built, sent, answer parsed and read
//   through the typed getters) against the same HTTP exchange done with plain libcurl, both to a
//   small loopback server in this program, with the application log off and on at Info as Setup
//   runs it. The clock runs in virtual time, so the 100 ms the call lock keeps between calls is not
//   counted. KitCallVersusRawHttp reports the kit's share of the round trip as overhead_pct (target:
//   under 30 with the log on), and the same in the calling thread's CPU time as overhead_cpu_pct.

#include "BenchRoot.h"
#include "ThreadCpuClock.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/core/ZekExpatParsers.h"
#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/core/ZekParser.h"
#include "hnap/core/ZekSerializer.h"
#include "hnap/exchange/ZekSoapExchange.h"
#include "hnap/object/ZekCallLock.h"
#include "hnap/object/ZekDevice.h"
#include "mac/Clock.h"
#include "mac/HttpGate.h"
#include "platform/log/TeskLog.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <expat.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Sample {
    const char* name;
    Zek_Element response;
    std::string body;
};

// The sample responses live beside the parser's fuzz seeds.
std::vector<Sample> loadResponses() {
    const std::filesystem::path corpus = std::filesystem::path(__FILE__).parent_path() / ".." / "fuzz" / "corpus";
    std::vector<Sample> samples = {
        {"GetDeviceSettings", Zek_El_HNAP1_GetDeviceSettingsResponse, {}},
        {"GetWanSettings", Zek_El_HNAP1_GetWanSettingsResponse, {}},
        {"GetWLanRadios", Zek_El_HNAP1_GetWLanRadiosResponse, {}},
    };
    for (Sample& sample : samples) {
        const auto path = corpus / (std::string(sample.name) + ".xml");
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        if (all.str().empty()) {
            std::fprintf(stderr, "missing sample response %s\n", path.c_str());
            std::exit(1);
        }
        sample.body = all.str();
    }
    return samples;
}

const std::vector<Sample>& responses() {
    static const std::vector<Sample> loaded = loadResponses();
    return loaded;
}

// The body as the transport hands it over: in a buffer the receiver may repair in place.
struct Received {
    explicit Received(const std::string& body) : bytes(body.begin(), body.end()) {}
    std::vector<char> bytes;
};

// What the exchange does with an answer: the receive step (repair and feed), the end of the document,
// then the schema validation of the finished tree.
void parseWithKit(const Sample& sample, Received& received) {
    Zek_SetMessageDirection(Zek_MessageParsing);
    Zek_Struct root;
    Zek_Struct_Init(&root);
    Zek_ParseContext context{};
    int code = Zek_ParseBegin(nullptr, &context, &root);
    context.holdCount = 0;
    context.receiveResult = code;
    if (code == Zek_ParseOK &&
        Zek_ReceiveBody(&context, received.bytes.data(), received.bytes.size()) != received.bytes.size())
        code = context.receiveResult;
    if (code == Zek_ParseOK)
        code = Zek_ParseFeed(&context, nullptr, 0);
    Zek_ParseEnd(&context);
    if (code != Zek_ParseOK || !Zek_Validate(&root, sample.response)) {
        std::fprintf(stderr, "the kit refused the sample response %s: code %d\n", sample.name, code);
        std::exit(1);
    }
    benchmark::DoNotOptimize(root.head);
    Zek_Struct_Clear(&root);
}

void XMLCALL ignoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL ignoreEnd(void*, const XML_Char*) {}
void XMLCALL ignoreText(void*, const XML_Char*, int) {}

// expat in the same mode as the kit and used the same way: one parser kept and reset for every
// response, with a hash salt of the kit's own series (a parser without one draws a random seed from
// the kernel for every document), fed the body and then the end, with handlers that do nothing.
class BareExpat {
public:
    BareExpat() : parser_(XML_ParserCreateNS(nullptr, '!')) {}
    ~BareExpat() { XML_ParserFree(parser_); }
    BareExpat(const BareExpat&) = delete;
    BareExpat& operator=(const BareExpat&) = delete;

    void parse(const Sample& sample, Received& received) {
        XML_Status status = XML_ParserReset(parser_, nullptr) && XML_SetHashSalt(parser_, Zek_NextExpatHashSalt())
                                ? XML_STATUS_OK
                                : XML_STATUS_ERROR;
        // A reset clears the handlers.
        XML_SetElementHandler(parser_, ignoreStart, ignoreEnd);
        XML_SetCharacterDataHandler(parser_, ignoreText);
        if (status == XML_STATUS_OK)
            status = XML_Parse(parser_, received.bytes.data(), static_cast<int>(received.bytes.size()), XML_FALSE);
        if (status == XML_STATUS_OK)
            status = XML_Parse(parser_, "", 0, XML_TRUE);
        if (status != XML_STATUS_OK) {
            std::fprintf(stderr, "expat refused the sample response %s\n", sample.name);
            std::exit(1);
        }
    }

private:
    XML_Parser parser_;
};

const Sample& sampleOf(const benchmark::State& state) {
    const Sample& sample = responses().at(static_cast<std::size_t>(state.range(0)));
    return sample;
}

void sampleArguments(benchmark::internal::Benchmark* bench) {
    bench->ArgName("response");
    for (std::size_t i = 0; i < responses().size(); ++i)
        bench->Arg(static_cast<int64_t>(i));
}

void BM_KitParse(benchmark::State& state) {
    const Sample& sample = sampleOf(state);
    state.SetLabel(sample.name);
    Received received(sample.body);
    for (auto _ : state)
        parseWithKit(sample, received);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sample.body.size()));
}
BENCHMARK(BM_KitParse)->Apply(sampleArguments);

void BM_BareExpatParse(benchmark::State& state) {
    const Sample& sample = sampleOf(state);
    state.SetLabel(sample.name);
    Received received(sample.body);
    BareExpat expat;
    for (auto _ : state)
        expat.parse(sample, received);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sample.body.size()));
}
BENCHMARK(BM_BareExpatParse)->Apply(sampleArguments);

// Both in one run, alternating, so that the ratio compares like with like.
void BM_KitVersusExpat(benchmark::State& state) {
    using Clock = ThreadCpuClock;
    const Sample& sample = sampleOf(state);
    state.SetLabel(sample.name);
    Received received(sample.body);
    BareExpat expat;
    Clock::duration kit{};
    Clock::duration bare{};
    for (auto _ : state) {
        auto start = Clock::now();
        parseWithKit(sample, received);
        auto middle = Clock::now();
        expat.parse(sample, received);
        auto end = Clock::now();
        kit += middle - start;
        bare += end - middle;
    }
    double kitNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(kit).count());
    double bareNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(bare).count());
    double runs = static_cast<double>(state.iterations());
    state.counters["kit_ns"] = kitNs / runs;
    state.counters["expat_ns"] = bareNs / runs;
    state.counters["ratio"] = bareNs > 0 ? kitNs / bareNs : 0;
}
BENCHMARK(BM_KitVersusExpat)->Apply(sampleArguments);

// A one-request-per-connection HTTP server on 127.0.0.1 that answers every request with one body.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string body) : body_(std::move(body)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::fprintf(stderr, "cannot listen on loopback\n");
            std::exit(1);
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/HNAP1/"; }

private:
    void serve() {
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                  std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
        while (!stopping_) {
            int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[4096];
            size_t wanted = std::string::npos;
            while (wanted == std::string::npos || request.size() < wanted) {
                ssize_t n = read(connection, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
                size_t headerEnd = request.find("\r\n\r\n");
                if (wanted == std::string::npos && headerEnd != std::string::npos) {
                    size_t at = request.find("Content-Length: ");
                    size_t body =
                        at != std::string::npos && at < headerEnd ? std::strtoul(&request[at + 16], nullptr, 10) : 0;
                    wanted = headerEnd + 4 + body;
                }
            }
            for (size_t sent = 0; sent < reply.size();) {
                ssize_t n = write(connection, reply.data() + sent, reply.size() - sent);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            close(connection);
        }
    }

    std::string body_;
    int listener_ = -1;
    unsigned port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

size_t collect(char* data, size_t size, size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// The exchange the kit makes for GetWanSettings, done with libcurl alone (through the gate, as every
// handle is): the same body, headers and authentication, the answer collected and not parsed.
void rawRoundTrip(const std::string& url) {
    static const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-"
        "instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
        "envelope/\">\n<soap:Body>\n<GetWanSettings xmlns=\"http://kelmarstrand.lan/HNAP1/\" />\n</soap:Body>\n"
        "</soap:Envelope>\n";
    CURL* handle = curl_easy_init();
    mac::HttpGate gate;
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, "SOAPAction: \"http://kelmarstrand.lan/HNAP1/GetWanSettings\"");
    if (!handle || gate.configure(handle, url.c_str()) != CURLE_OK) {
        std::fprintf(stderr, "the gate refused %s\n", url.c_str());
        std::exit(1);
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(handle, CURLOPT_USERPWD, "admin:pw");
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 5L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    if (code != CURLE_OK || status != 200 || answer.empty()) {
        std::fprintf(stderr, "the raw exchange failed: %d, status %ld\n", static_cast<int>(code), status);
        std::exit(1);
    }
    benchmark::DoNotOptimize(answer.data());
}

void kitCall(Zek::Device& device) {
    Zek::Kelmarstrand_HNAP1::GetWanSettingsResponse wan;
    int32_t result = 0;
    if (device.GetWanSettings(&wan, &result, 5) != 0) {
        std::fprintf(stderr, "the kit's GetWanSettings failed\n");
        std::exit(1);
    }
    benchmark::DoNotOptimize(wan.GetType());
    benchmark::DoNotOptimize(wan.GetMTU());
    benchmark::DoNotOptimize(wan.GetUsername());
    benchmark::DoNotOptimize(wan.GetIPAddress().GetAddress());
    benchmark::DoNotOptimize(wan.GetDNS().GetPrimary().GetAddress());
    benchmark::DoNotOptimize(wan.GetMacAddress().GetAddress());
}

// The application log in a platform root of its own, opened and at Info as Setup runs it.
class ApplicationLogAtInfo {
public:
    ApplicationLogAtInfo() {
        TeskLogInit("Tarvolk", "Tarvolk Rurarud", "Setup");
        TeskLogSetLevel(kTeskLogInfo);
        if (!TeskLogIsEnabled()) {
            std::fprintf(stderr, "the application log did not open\n");
            std::exit(1);
        }
    }
    ~ApplicationLogAtInfo() { TeskLogSetLevel(kTeskLogError); }

private:
    BenchRoot root_;
};

// Both in one run, alternating, so that the overhead compares like with like; argument 1 with the log on.
void BM_KitCallVersusRawHttp(benchmark::State& state) {
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    std::optional<ApplicationLogAtInfo> log;
    if (state.range(0) != 0)
        log.emplace();
    if (!Zek::Initialize()) {
        state.SkipWithError("the HTTP library did not start");
        return;
    }
    {
        LoopbackServer server(responses()[1].body); // GetWanSettings
        Zek::Device device(server.url().c_str(), "admin", "pw");
        using Clock = std::chrono::steady_clock;
        Clock::duration kit{};
        Clock::duration raw{};
        ThreadCpuClock::duration kitCpu{};
        ThreadCpuClock::duration rawCpu{};
        // The thread's CPU clock is a system call: it is read outside the wall-time spans.
        for (auto _ : state) {
            auto startCpu = ThreadCpuClock::now();
            auto start = Clock::now();
            rawRoundTrip(server.url());
            auto rawEnd = Clock::now();
            auto middleCpu = ThreadCpuClock::now();
            auto kitStart = Clock::now();
            kitCall(device);
            auto end = Clock::now();
            auto endCpu = ThreadCpuClock::now();
            raw += rawEnd - start;
            kit += end - kitStart;
            rawCpu += middleCpu - startCpu;
            kitCpu += endCpu - middleCpu;
        }
        auto us = [](auto duration) {
            return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count()) / 1000;
        };
        double runs = static_cast<double>(state.iterations());
        double kitUs = us(kit), rawUs = us(raw), kitCpuUs = us(kitCpu), rawCpuUs = us(rawCpu);
        state.counters["kit_call_us"] = kitUs / runs;
        state.counters["raw_http_us"] = rawUs / runs;
        state.counters["overhead_pct"] = rawUs > 0 ? (kitUs - rawUs) / rawUs * 100 : 0;
        // The calling thread's CPU time of each side, beside the wall time (which the target is
        // judged by): on a loaded machine it leaves out the time other processes took the core.
        state.counters["kit_cpu_us"] = kitCpuUs / runs;
        state.counters["raw_cpu_us"] = rawCpuUs / runs;
        state.counters["overhead_cpu_pct"] = rawCpuUs > 0 ? (kitCpuUs - rawCpuUs) / rawCpuUs * 100 : 0;
    }
    Zek::Terminate();
}
BENCHMARK(BM_KitCallVersusRawHttp)->ArgName("log_at_info")->Arg(0)->Arg(1)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
