// sim-browser: the demo world's stand-in web browser, the application the simulated Mac opens web addresses
// and file URLs in (the world's "Workspace" document names it as "Browser"). It shows no page and reaches
// nothing: for each address it is given it says on standard output, in one line, that it was asked to open
// it (bytes a terminal would act on shown as \xNN). It reads and writes no file.

#include <cstdio>
#include <string>

namespace {

// The address as a terminal line shows it: printable ASCII as it is, every other byte as \xNN.
std::string shown(const char* address) {
    std::string out;
    for (const char* c = address; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        std::printf("Web Browser (the demo's stand-in) started without an address.\n");
    for (int i = 1; i < argc; ++i)
        std::printf("Web Browser (the demo's stand-in) was asked to open %s\n", shown(argv[i]).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
