/*
 * Swaps the toolkit's assertion reporter for one that stores each failure in two parallel lists,
 * and puts the earlier reporter back on destruction. Nested recorders must therefore be destroyed
 * in reverse order of creation.
 */
#pragma once
// Catches the toolkit's assertion failures for one test instead of writing them to the console.

#include "zinq/util/ZinqAssertion.h"

#include <string>
#include <utility>
#include <vector>

class ZinqAssertionRecorder {
public:
    ZinqAssertionRecorder() {
        previous_ = ZinqAssertion::setReporter([this](const std::string& className, const std::string& selector,
                                                      const std::string&, int, const std::string& description) {
            failures.push_back(description);
            methods.push_back("[" + className + " " + selector + "]");
        });
    }
    ~ZinqAssertionRecorder() { ZinqAssertion::setReporter(std::move(previous_)); }
    // The installed reporter captures this object's address, so the recorder must stay where it
    // was built.
    ZinqAssertionRecorder(const ZinqAssertionRecorder&) = delete;
    ZinqAssertionRecorder& operator=(const ZinqAssertionRecorder&) = delete;

    // The failures so far, emptied.
    std::vector<std::string> take() {
        // Emptied too, so both lists keep matching indexes; read methods before calling this.
        methods.clear();
        return std::exchange(failures, {});
    }

    std::vector<std::string> failures;
    std::vector<std::string> methods;

private:
    ZinqAssertion::Reporter previous_;
};
