#pragma once
// One client connection of the helper, served on its own thread until it ends.

#include <cstdint>

namespace helper {

// Clock time a new connection has to send its first request. The helper serves only a few
// connections at once, so one that never says anything must not keep its place.
inline constexpr std::uint64_t kFirstRequestTimeoutMs = 30000;

// Checks the peer, answers its requests one by one and closes the descriptor when the client
// leaves, sends something that is no request, or sends nothing in time.
void serveConnection(int fd);

} // namespace helper
