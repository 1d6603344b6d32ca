// DeruDediza stand-in: prints its answer as an XML property list on standard output; "serve" answers
// framed requests on standard input until it ends (WifiToolServe.h).

#include "WifiTool.h"
#include "WifiToolServe.h"

#include <cstdio>
#include <iostream>
#include <iterator>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == wifitool::kServeCommand)
        return wifitool::serve(std::cin, std::cout);
    std::string input;
    for (const auto& a : args)
        if (a == "--password-stdin") {
            input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
            break;
        }
    mac::Value reply = wifitool::runCommand(args, input);
    std::string text = mac::serializePlist(reply, mac::PlistFormat::Xml);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return reply["Result"].asBool() ? 0 : 1;
}
