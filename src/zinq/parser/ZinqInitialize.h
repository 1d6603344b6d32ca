#pragma once
// Toolkit start-up and tear-down. ZinqInitialize registers the element kinds on its first call and
// ZinqTerminate empties the registry on the call that balances the first; both are counted, so several users
// can start and stop the toolkit. Main thread only.

#include <vector>

void ZinqInitialize();
void ZinqTerminate();

// Registers every listed kind (ZinqElementKinds.def) with its class from the catalogue, which has them all; a
// kind whose class was taken out of it (undefineClass) is reported ("Can't load class %@") and left out, so its
// markup name loads as a placeholder.
void ZinqRegisterElements();

// The class names of the kinds registered at start-up, in registration order.
const std::vector<const char*>& ZinqRegisteredElementClassNames();

// True for the printable ASCII characters, 32 (space) to 126 ("~").
bool ZinqIsPrintableAsciiCharacter(char16_t character);
