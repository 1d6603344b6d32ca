#include "hnap/exchange/ZekApplicationLog.h"

#include "hnap/core/ZekNamespaceDomain.h"
#include "platform/log/TeskLog.h"

void Zek_UseApplicationLog() {
    Zek_SetLogHook({&TeskLogV, &TeskLogPassesLevel});
}
