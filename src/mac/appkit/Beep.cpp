/*
 * Journals each beep request, and that record is its whole effect.
 */
#include "mac/appkit/Beep.h"

#include "mac/Journal.h"

namespace mac {

void beep() {
    Journal::record(kBeepJournalKind);
}

} // namespace mac
