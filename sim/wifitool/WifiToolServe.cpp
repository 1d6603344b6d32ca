/*
 * Answers framed commands in a loop: each turn reads one frame, checks that it has the form of a
 * request, runs it and flushes the framed answer. A broken frame ends the loop, because the start
 * of the next frame can no longer be found, while a whole frame with a wrong request only gets a
 * failure answer. No state is kept here from one turn to the next.
 */
#include "WifiToolServe.h"

#include "WifiTool.h"

#include <istream>
#include <ostream>

namespace wifitool {

using mac::Value;

namespace {

enum class FrameRead { Ok, End, Bad };

FrameRead readFrame(std::istream& in, Value* value) {
    std::string line;
    if (!std::getline(in, line))
        return FrameRead::End;
    auto length = frameLength(line);
    if (!length)
        return FrameRead::Bad;
    std::string body(*length, '\0');
    if (!in.read(body.data(), static_cast<std::streamsize>(body.size())))
        return FrameRead::Bad;
    // A body that is no property list becomes a null value and still counts as Ok: its bytes are
    // consumed, so the stream stands at the next length line.
    auto parsed = mac::tryParsePlist(body);
    *value = parsed ? *parsed : Value();
    return FrameRead::Ok;
}

// The command line and input of a request; nothing when the request is not of that form.
bool requestParts(const Value& request, std::vector<std::string>* arguments, std::string* input) {
    if (!request.isDictionary() || !request["Arguments"].isArray())
        return false;
    for (const auto& a : request["Arguments"].arrayValue()) {
        if (!a.isString())
            return false;
        arguments->push_back(a.string());
    }
    const Value& text = request["Input"];
    if (!text.isNull() && !text.isString())
        return false;
    *input = text.asString();
    return true;
}

} // namespace

int serve(std::istream& in, std::ostream& out) {
    for (;;) {
        Value request;
        switch (readFrame(in, &request)) {
        case FrameRead::End:
            return 0;
        case FrameRead::Bad:
            return 1;
        case FrameRead::Ok:
            break;
        }
        std::vector<std::string> arguments;
        std::string input;
        const Value answer = requestParts(request, &arguments, &input)
                                 ? runCommand(arguments, input)
                                 : Value::dictionary({{"Result", false}, {"Error", "bad request"}});
        out << encodeFrame(answer);
        out.flush();
        if (!out)
            return 1;
    }
}

} // namespace wifitool
