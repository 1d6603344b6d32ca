#pragma once
// One connection's Wi-Fi tool process: the tool started once in its serve mode
// (sim/wifitool/WifiToolServe.h) and asked for every relay of the connection, instead of one process
// per relay. The process is kept while each relay runs the same, unchanged program (the sealed copy of
// the signed tool, SignedTool.h, which changes when the tool's file does); another program, or a
// process that did not answer, gets a new process. It ends with the connection.

#include "mac/Value.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace helper {

class WifiToolServer {
public:
    WifiToolServer() = default;
    ~WifiToolServer();
    WifiToolServer(const WifiToolServer&) = delete;
    WifiToolServer& operator=(const WifiToolServer&) = delete;

    struct Answer {
        bool started = false;
        std::optional<mac::Value> reply; // nothing: no answer in time, or none that could be read
    };

    // Asks the tool opened at `tool` (a descriptor of the program to run: the signed tool's sealed copy)
    // for one command line, `input` as its standard input, within timeLimitMs on the clock seam.
    Answer ask(int tool, const std::vector<std::string>& arguments, const std::string& input,
               std::uint64_t timeLimitMs);

    // The serving process, -1 when there is none (for tests of the helper's own wiring).
    pid_t processIdentifier() const { return pid_; }

private:
    bool start(int tool, const struct stat& identity);
    void stop();
    bool writeAll(const std::string& bytes, std::uint64_t deadlineMs);
    bool readAnswer(mac::Value* reply, std::uint64_t deadlineMs);
    bool fill(std::uint64_t deadlineMs);

    pid_t pid_ = -1;
    int toTool_ = -1;
    int fromTool_ = -1;
    std::string pending_; // read from the tool, not yet taken as a frame
    struct stat identity_ {};
};

} // namespace helper
