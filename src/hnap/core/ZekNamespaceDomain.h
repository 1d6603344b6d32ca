#pragma once
// The switch that makes the kit speak the maker's extension namespaces under the alternate domain,
// the direction of the message being handled, and the kit's log adapter.

#include <cstdarg>
#include <cstdint>

// Process-wide, off at start. When on, the three extension namespaces and their SOAPActions are
// written under the alternate domain and both domains are accepted when parsing. The application
// sets it between calls, after reading the router's list of SOAPActions; the core namespace is
// never affected.
void Zek_SetAlternateNamespaceDomain(bool alternate);
bool Zek_GetAlternateNamespaceDomain();

// 0 while a request is being built, 1 while a response is being parsed. Only the exchange sets it,
// under the call lock.
inline constexpr int32_t Zek_MessageBuilding = 0;
inline constexpr int32_t Zek_MessageParsing = 1;
void Zek_SetMessageDirection(int32_t direction);
int32_t Zek_GetMessageDirection();

// A new copy of the URI with the first occurrence of one extension domain replaced by the other:
// direction 1 replaces the primary domain by the alternate one, direction 0 the alternate by the
// primary. Null when the URI (or a null URI) holds no such occurrence or memory runs out. The
// caller releases the copy with free().
char* Zek_SwapNamespaceDomain(const char* uri, int direction);

// The kit's log levels, those of the application log.
inline constexpr int Zek_LogError = 0;
inline constexpr int Zek_LogWarning = 1;
inline constexpr int Zek_LogInfo = 2;
inline constexpr int Zek_LogVerbose = 3;

// Where the kit's log lines go. The kit core does not know the application log: the application
// installs it here (the kit's HTTP start-up does, see Zek_UseApplicationLog). Until a hook is
// installed no line is formatted or written.
struct Zek_LogHook {
    // Writes one line: the level, the printf format and its arguments.
    void (*write)(int level, const char* format, va_list args);
    // Whether a line of the level would be written.
    bool (*passes)(int level);
};
void Zek_SetLogHook(Zek_LogHook hook);

// Whether a line of the level would be written now; false without a hook.
bool Zek_LogPasses(int level);

// The kit's log line: hands the level, the printf format and the arguments to the hook. Levels
// outside 0-3 (negative ones included) are written as Verbose.
void Zek_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
