#include "hnap/exchange/ZekHttpTransport.h"

#include "hnap/core/ZekNamespaceDomain.h"
#include "hnap/exchange/ZekApplicationLog.h"
#include "mac/HttpGate.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct ReceivePair {
    Zek_ReceiveFn receiver;
    void* context;
};

// Wipes the credential text before its memory goes back to the allocator.
void releaseCredentials(char* text) {
    if (!text)
        return;
    volatile char* p = text;
    while (*p)
        *p++ = 0;
    std::free(text);
}

size_t Zek_Request_OnHeader(char* data, size_t size, size_t count, void* userdata) {
    auto* pair = static_cast<ReceivePair*>(userdata);
    size_t length = size * count;
    if (length > 2) {
        // libcurl's header piece is not NUL-terminated: it is traced with its length, without its
        // line ending (CR LF, or a bare LF from a sloppy server).
        size_t shown = length;
        if (shown > 0 && data[shown - 1] == '\n')
            --shown;
        if (shown > 0 && data[shown - 1] == '\r')
            --shown;
        Zek_Log(Zek_LogVerbose, "Received header '%.*s'\n", static_cast<int>(shown), data);
    }
    if (!pair || !pair->receiver)
        return length;
    return pair->receiver(pair->context, data, length);
}

size_t Zek_Request_OnBody(char* data, size_t size, size_t count, void* userdata) {
    auto* pair = static_cast<ReceivePair*>(userdata);
    size_t length = size * count;
    Zek_Log(Zek_LogVerbose, "Received %u bytes of data\n", static_cast<unsigned>(length));
    if (!pair || !pair->receiver)
        return length;
    return pair->receiver(pair->context, data, length);
}

} // namespace

struct Zek_Request {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    char* credentials = nullptr;
    int get = 0;
    char* body = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    // Owns the handle's loopback route; lives exactly as long as the handle.
    mac::HttpGate gate;
};

std::string Zek_LoggableURL(const char* url) {
    return mac::HttpGate::loggableURL(url);
}

bool Zek_HttpInit() {
    Zek_UseApplicationLog();
    return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void Zek_HttpCleanup() {
    curl_global_cleanup();
}

Zek_Request* Zek_Request_Create(const char* url, int get) {
    auto* request = new (std::nothrow) Zek_Request;
    if (!request)
        return nullptr;
    request->get = get ? 1 : 0;
    request->handle = curl_easy_init();
    if (!request->handle) {
        Zek_Log(Zek_LogError, "curl_easy_init() failed\n");
        Zek_Request_Free(request);
        return nullptr;
    }
    std::string shownURL = Zek_LoggableURL(url);
    CURLcode code = request->gate.configure(request->handle, url);
    if (code != CURLE_OK) {
        if (*request->gate.failedOption())
            Zek_Log(Zek_LogError, "curl_easy_setopt(%p, %s, %s) failed with error %d ('%s')\n", request->handle,
                    request->gate.failedOption(), shownURL.c_str(), code, curl_easy_strerror(code));
        else
            Zek_Log(Zek_LogError, "Request for URL '%s' refused: %s\n", shownURL.c_str(),
                    request->gate.error().c_str());
        Zek_Request_Free(request);
        return nullptr;
    }
    unsigned post = request->get ? 0 : 1;
    if ((code = curl_easy_setopt(request->handle, CURLOPT_POST, static_cast<long>(post))) != CURLE_OK) {
        Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_POST, %u) failed with error %d ('%s')\n", request->handle,
                post, code, curl_easy_strerror(code));
        Zek_Request_Free(request);
        return nullptr;
    }
    unsigned httpGet = static_cast<unsigned>(request->get);
    if ((code = curl_easy_setopt(request->handle, CURLOPT_HTTPGET, static_cast<long>(httpGet))) != CURLE_OK) {
        Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_HTTPGET, %u) failed with error %d ('%s')\n",
                request->handle, httpGet, code, curl_easy_strerror(code));
        Zek_Request_Free(request);
        return nullptr;
    }
    Zek_Log(Zek_LogVerbose, "Created request %p for URL '%s'\n", request->handle, shownURL.c_str());
    return request;
}

void Zek_Request_Free(Zek_Request* request) {
    if (!request)
        return;
    Zek_Log(Zek_LogVerbose, "Destroying request %p\n", request->handle);
    curl_slist_free_all(request->headers);
    if (request->handle)
        curl_easy_cleanup(request->handle);
    releaseCredentials(request->credentials);
    std::free(request->body);
    delete request;
}

bool Zek_Request_AddHeader(Zek_Request* request, const char* line) {
    if (!request || !line)
        return false;
    curl_slist* list = curl_slist_append(request->headers, line);
    if (!list)
        return false;
    request->headers = list;
    return true;
}

bool Zek_Request_SetTimeout(Zek_Request* request, uint32_t seconds) {
    if (!request)
        return false;
    uint32_t limit = seconds ? seconds : Zek_DefaultTransferTimeoutSeconds;
    CURLcode code = curl_easy_setopt(request->handle, CURLOPT_TIMEOUT, static_cast<long>(limit));
    if (code != CURLE_OK) {
        Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_TIMEOUT, %u) failed with error %d ('%s')\n",
                request->handle, limit, code, curl_easy_strerror(code));
        return false;
    }
    return true;
}

bool Zek_Request_SetBasicAuth(Zek_Request* request, const char* user, const char* password) {
    if (!request)
        return false;
    if (curl_easy_setopt(request->handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)) != CURLE_OK)
        return false;
    const char* u = user ? user : "";
    const char* p = password ? password : "";
    size_t userLength = std::strlen(u);
    size_t passwordLength = std::strlen(p);
    auto* text = static_cast<char*>(std::malloc(userLength + 1 + passwordLength + 1));
    if (!text)
        return false;
    std::memcpy(text, u, userLength);
    text[userLength] = ':';
    std::memcpy(text + userLength + 1, p, passwordLength + 1);
    CURLcode code = curl_easy_setopt(request->handle, CURLOPT_USERPWD, text);
    if (code != CURLE_OK) {
        // Never the credential text itself.
        Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_USERPWD, <credentials>) failed with error %d ('%s')\n",
                request->handle, code, curl_easy_strerror(code));
        releaseCredentials(text);
        return false;
    }
    releaseCredentials(request->credentials);
    request->credentials = text;
    return true;
}

void Zek_Request_WriteBody(void* stream, const char* data, size_t length) {
    auto* request = static_cast<Zek_Request*>(stream);
    if (!request || !data || length == 0)
        return;
    if (length > SIZE_MAX - request->length)
        return;
    size_t needed = request->length + length;
    if (request->capacity < needed) {
        size_t capacity = request->capacity <= SIZE_MAX / 2 ? request->capacity * 2 : SIZE_MAX;
        if (capacity < needed)
            capacity = needed;
        auto* grown = static_cast<char*>(std::realloc(request->body, capacity));
        if (!grown)
            return;
        request->body = grown;
        request->capacity = capacity;
    }
    std::memcpy(request->body + request->length, data, length);
    request->length = needed;
}

int32_t Zek_Request_Send(Zek_Request* request, Zek_ReceiveFn headerReceiver, void* headerContext,
                         Zek_ReceiveFn bodyReceiver, void* bodyContext) {
    if (!request)
        return -1;
    CURL* handle = request->handle;
    CURLcode code;
    if (!request->get) {
        unsigned size = static_cast<unsigned>(request->length);
        if ((code = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(request->length))) != CURLE_OK) {
            Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_POSTFIELDSIZE, %u) failed with error %d ('%s')\n",
                    handle, size, code, curl_easy_strerror(code));
            return -1;
        }
        // An empty body is still a body: without data libcurl would read the body from stdin.
        static const char kNoBody[] = "";
        const char* data = request->body ? request->body : kNoBody;
        if ((code = curl_easy_setopt(handle, CURLOPT_POSTFIELDS, data)) != CURLE_OK) {
            Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_POSTFIELDS, %p) failed with error %d ('%s')\n", handle,
                    static_cast<const void*>(data), code, curl_easy_strerror(code));
            return -1;
        }
    }
    ReceivePair headerPair{headerReceiver, headerContext};
    ReceivePair bodyPair{bodyReceiver, bodyContext};
    curl_write_callback onHeader = &Zek_Request_OnHeader;
    curl_write_callback onBody = &Zek_Request_OnBody;
    if ((code = curl_easy_setopt(handle, CURLOPT_WRITEHEADER, &headerPair)) != CURLE_OK) {
        Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_WRITEHEADER, %p) failed with error %d ('%s')\n", handle,
                static_cast<void*>(&headerPair), code, curl_easy_strerror(code));
        return -1;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader)) != CURLE_OK) {
        Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_HEADERFUNCTION, %p) failed with error %d ('%s')\n", handle,
                reinterpret_cast<void*>(onHeader), code, curl_easy_strerror(code));
        return -1;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_WRITEDATA, &bodyPair)) != CURLE_OK) {
        Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_WRITEDATA, %p) failed with error %d ('%s')\n", handle,
                static_cast<void*>(&bodyPair), code, curl_easy_strerror(code));
        return -1;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody)) != CURLE_OK) {
        Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_WRITEFUNCTION, %p) failed with error %d ('%s')\n", handle,
                reinterpret_cast<void*>(onBody), code, curl_easy_strerror(code));
        return -1;
    }
    if ((code = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, request->headers)) != CURLE_OK) {
        Zek_Log(Zek_LogError, "curl_easy_setopt(%p, CURLOPT_HTTPHEADER, %p) failed with error %d ('%s')\n", handle,
                static_cast<void*>(request->headers), code, curl_easy_strerror(code));
        return -1;
    }

    code = curl_easy_perform(handle);
    if (code != CURLE_OK && code != CURLE_WRITE_ERROR) {
        long osError = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
        Zek_Log(Zek_LogError, "curl_easy_perform(%p) failed with CURL error %d ('%s') and OS error %d\n", handle, code,
                curl_easy_strerror(code), static_cast<int>(osError));
        return -1;
    }
    long status = 0;
    if ((code = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status)) != CURLE_OK) {
        Zek_Log(Zek_LogError, "curl_easy_getinfo(%p, CURLINFO_RESPONSE_CODE, %p) failed with error %d ('%s')\n", handle,
                static_cast<void*>(&status), code, curl_easy_strerror(code));
        return -1;
    }
    Zek_Log(Zek_LogInfo, "HTTP request %p completed with STATUS %d\n", handle, static_cast<int>(status));
    return static_cast<int32_t>(status);
}
