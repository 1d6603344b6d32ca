#pragma once
// Runs a program with an argument vector (never a shell), feeding it standard input and collecting
// its output, within a clock-seam time limit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace helper {

struct ToolRun {
    bool started = false;
    bool timedOut = false;
    int exitStatus = -1; // -1 when it did not exit normally
    std::string standardOut;
    std::string standardError;
};

ToolRun runTool(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::optional<std::filesystem::path>& workingFolder, const std::string& standardInput,
                std::uint64_t timeLimitMs);

} // namespace helper
