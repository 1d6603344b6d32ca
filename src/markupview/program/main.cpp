// markup-view FILE.xml: shows a markup file in a window until the window is closed.

#include <iostream>

#include "markupview/MarkupViewer.h"

int main(int argc, char** argv) {
    return runMarkupViewer(std::vector<std::string>(argv, argv + argc), std::cerr);
}
