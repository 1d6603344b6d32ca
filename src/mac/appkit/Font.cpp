#include "mac/appkit/Font.h"

namespace mac {

double Font::systemFontSize() {
    return 13.0;
}

} // namespace mac
