#pragma once
// Members whose text is a credential (keys, passwords, PINs, RADIUS secrets, reset answers). The
// list comes from the catalogue; everything in the kit that logs a member's text asks here first,
// so no log line carries a credential.

#include "hnap/core/ZekTables.h"

// What a log line shows instead of a secret member's text; the same for every text, so it tells
// nothing about the length either.
inline constexpr const char Zek_SecretMask[] = "********";

bool Zek_IsSecretElement(Zek_Element element);

// True when the local name is one of the secret member names.
bool Zek_IsSecretMemberName(const char* name);

// The text a log line may show for the value of element: the mask for a secret member, else the
// text itself (the empty text for null).
const char* Zek_LoggableValue(Zek_Element element, const char* text);
