#pragma once
// The identifier of each set-up page, named after its class (kDidezezingPageStateIdentifier for
// DidezezingPageState), from the one table of the pages (SetupPages.def): what pages name as their Next or
// Back target, the page base's routes and the wizard delegate's first page. And the first instruction page of
// a set-up.

#include <string>

#define SETUP_PAGE(pageClass, identifier) inline constexpr const char* k##pageClass##Identifier = identifier;
#include "app/pages/SetupPages.def"
#undef SETUP_PAGE

// The set-up's first instruction page for the set-up key's router model: the modem-router choice for the DSL
// family, else the instructions page.
std::string FirstInstructionPageIdentifier();
