#pragma once
// Random texts from the process's random() generator, seeded again at every call with the current
// time in whole seconds (through the clock seam): two calls in the same second give the same text.

#include <string>

// count characters from 0-9 and A-F; a count of 0 or less gives the empty string.
std::string RandomAlphanumericString(int count);

// count characters from 0-9 and A-Z without the look-alikes of "B8DO0I1S5UVZ2 ".
std::string RandomUnambiguousString(int count);
