#pragma once
// Toolkit start-up and tear-down. ZinqInitialize registers the element kinds on its first call and
// ZinqTerminate empties the registry on the call that balances the first; both are counted, so several users
// can start and stop the toolkit. Main thread only.

#include <vector>

void ZinqInitialize();
void ZinqTerminate();

// Registers every listed kind that the class catalogue has: a kind that is not there yet is reported ("Can't
// load class %@") and left out, so its markup name loads as a placeholder.
void ZinqRegisterElements();

// The class names of the kinds registered at start-up, in registration order.
const std::vector<const char*>& ZinqRegisteredElementClassNames();

// True for the printable ASCII characters, 32 (space) to 126 ("~").
bool ZinqIsPrintableAsciiCharacter(char16_t character);
