// sim-system-profiler -xml [data type]: the stand-in for "/usr/sbin/system_profiler". It answers from
// the "SystemProfile" world-state document, a dictionary from data type ("SPHardwareDataType") to the
// list of that type's items, and prints an XML property list: an array with one dictionary per data
// type asked for ({_dataType = type; _items = (...)}), every type in the document's order without a
// type, none for a type the document lacks. Any other arguments print a usage line and exit 1.

#include "mac/Value.h"
#include "mac/WorldState.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::string(argv[1]) != "-xml") {
        std::fprintf(stderr, "usage: system_profiler -xml [data type]\n");
        return 1;
    }
    const mac::Value document = mac::WorldState::read("SystemProfile");
    mac::Array report;
    for (const auto& [type, items] : document.dictionaryValue()) {
        if (argc == 3 && type != argv[2])
            continue;
        report.push_back(mac::Value::dictionary({{"_dataType", type}, {"_items", items}}));
    }
    const std::string text = mac::serializePlist(mac::Value(report), mac::PlistFormat::Xml);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
