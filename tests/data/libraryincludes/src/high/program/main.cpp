// An excluded folder: not high's code, so its include of top is not high's.
#include "top/Top.h"

int main() {
    return 0;
}
