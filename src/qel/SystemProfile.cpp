/*
 * Gets the system profiler's report by running the tool through Io::Task and parsing the XML it
 * prints. The CopySystemProfile overloads differ only in the arguments they pass on; they block
 * until the tool has ended.
 */
#include "qel/SystemProfile.h"

#include "qel/Task.h"
#include "qel/Trace.h"

#include <vector>

namespace Qel::MacOsX {

namespace {

const String& ProfilerPath() {
    static const String path = String::FromAscii("/usr/sbin/system_profiler");
    return path;
}

// Execute gives 0 when the tool did not start. The exit status is not consulted: output that is no
// property list ends as none in the parser.
std::optional<mac::Value> RunProfiler(std::vector<String> arguments) {
    Io::Task task(ProfilerPath(), arguments);
    if (task.Execute() == 0)
        return std::nullopt;
    return CFPropertyListCreateFromXmlString(task.GetOutput());
}

} // namespace

std::optional<mac::Value> CFPropertyListCreateFromXmlString(const String& xml) {
    const ByteArray bytes = xml.ToUtf8(String::kNoTerminator);
    const std::string text(reinterpret_cast<const char*>(bytes.GetData()), static_cast<std::size_t>(bytes.GetLength()));
    // This text is traced when a binary list is refused, since the parser is then not called.
    std::string error = "not XML";
    // Only the XML form is read: a binary property list is refused.
    std::optional<mac::Value> list = text.starts_with("bplist") ? std::nullopt : mac::tryParsePlist(text, &error);
    if (!list) {
        Trace(TraceLevelError, "Qel::MacOsX::CFPropertyListCreateFromXmlString - error parsing!\r\n%1",
              error.empty() ? "unknown error" : error.c_str());
        return std::nullopt;
    }
    return list;
}

std::optional<mac::Value> CopySystemProfile() {
    return RunProfiler({String::FromAscii("-xml")});
}

std::optional<mac::Value> CopySystemProfile(const String& dataType) {
    if (dataType.IsEmpty())
        return std::nullopt;
    return RunProfiler({String::FromAscii("-xml"), dataType});
}

std::optional<mac::Value> CopySystemProfile(const std::string* dataType) {
    // Null gives none, not the whole report that the overload without arguments returns.
    if (!dataType)
        return std::nullopt;
    return CopySystemProfile(String::FromCFString(*dataType));
}

} // namespace Qel::MacOsX
