/*
 * Tells whether a member's text is a credential, by element id through a flag table or by local
 * name through a list, and swaps such text for the mask.
 */
#include "hnap/core/ZekSecrets.h"

#include <cstring>

static_assert(sizeof(Zek_SecretElementTable) / sizeof(Zek_SecretElementTable[0]) == Zek_ElementCount,
              "one secret flag per element");

bool Zek_IsSecretElement(Zek_Element element) {
    // The cast turns a negative id into a huge one, so one comparison bounds both ends.
    return static_cast<uint32_t>(element) < Zek_ElementCount && Zek_SecretElementTable[element];
}

bool Zek_IsSecretMemberName(const char* name) {
    if (!name)
        return false;
    for (const char* secret : Zek_SecretMemberNames)
        if (std::strcmp(secret, name) == 0)
            return true;
    return false;
}

const char* Zek_LoggableValue(Zek_Element element, const char* text) {
    if (Zek_IsSecretElement(element))
        return Zek_SecretMask;
    return text ? text : "";
}
