// wizard-review RESOURCES REVIEW.xml OUTPUT: a screenshot of every item and state of the review file, normal and
// pseudo-localized at 1.5x, as PNG files in OUTPUT.

#include <iostream>

#include "wizardreview/ScreenReviewRun.h"

int main(int argc, char** argv) {
    return runScreenReview(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
