#pragma once
// The kit's writer callback for tests: appends what is written to the std::string given as the stream.

#include <cstddef>
#include <string>

namespace hnaptest {

inline void appendTo(void* stream, const char* data, std::size_t length) {
    static_cast<std::string*>(stream)->append(data, length);
}

} // namespace hnaptest
