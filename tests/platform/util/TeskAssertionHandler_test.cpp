// The assertion handler: console reports, execution goes on, other threads keep the default.

#include "platform/util/TeskAssertionHandler.h"

#include "mac/SystemLog.h"
#include "mac/ThreadDictionary.h"
#include "platform/util/RandomText.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// Installs the handler on the thread that runs the test and reads its reports back from the log
// file in the temporary root. Tests that need the default handling uninstall it or use another
// thread.
class AssertionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The echo setting is not part of the fixture, so TearDown has to turn it back on for
        // later tests.
        mac::SystemLog::setEchoToStderr(false);
        TeskAssertionHandler::installForCurrentThread();
    }
    void TearDown() override {
        TeskAssertionHandler::uninstallForCurrentThread();
        mac::SystemLog::setEchoToStderr(true);
    }
    std::string console() const { return root.readFile(mac::SystemLog::logFileMacPath()); }

    testsupport::TempRoot root;
};

// A plain function, so that the report carries a function name instead of a class and selector.
int checkedDivide(int a, int b) {
    TeskCAssert(b != 0, "divisor is %d for %@", b, std::string("quota"));
    return b == 0 ? a : a / b; // execution goes on after the report
}

TEST_F(AssertionHandlerTest, FunctionFailureIsReportedAndExecutionContinues) {
    // Getting 1 back shows that the failed assertion neither threw nor aborted: with b at 0 the
    // function goes on and returns a.
    EXPECT_EQ(checkedDivide(1, 0), 1);
    std::string text = console();
    // The text after the dash is the function's name, and the comma ends it.
    EXPECT_NE(text.find("*** Assertion failure in - checkedDivide, "), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(__FILE__) + ":"), std::string::npos) << text;
    EXPECT_NE(text.find("divisor is 0 for quota"), std::string::npos) << text;
}

TEST_F(AssertionHandlerTest, MethodFailureNamesClassAndSelector) {
    bool continued = false;
    // The class and selector are passed as text, and %@ is filled from a std::string.
    TeskAssert(false, "HSSettings", "saveToPath:", "could not save %@", std::string("Settings.xml"));
    continued = true;
    EXPECT_TRUE(continued);
    std::string text = console();
    EXPECT_NE(text.find("*** Assertion failure in - [HSSettings saveToPath:], "), std::string::npos) << text;
    EXPECT_NE(text.find("could not save Settings.xml"), std::string::npos) << text;
}

TEST_F(AssertionHandlerTest, AHandlerPutInTheThreadDictionaryIsTheThreadsHandler) {
    // As the application delegate installs it at start-up.
    TeskAssertionHandler::uninstallForCurrentThread();
    // SetUp has already installed a handler, so it must go first for the thread to have none.
    EXPECT_EQ(TeskAssertionHandler::currentHandler(), nullptr);
    const auto handler = std::make_shared<TeskAssertionHandler>();
    mac::ThreadDictionary::current()->set("NSAssertionHandler", handler);
    // The same object must come back, which shows that the lookup reads this dictionary key and
    // makes no handler of its own.
    EXPECT_EQ(TeskAssertionHandler::currentHandler(), handler.get());
    EXPECT_NO_THROW(TeskAssert(false, "HSAppDelegate", "testInspect:", "Unhandled window for inspector"));
    EXPECT_NE(console().find("Unhandled window for inspector"), std::string::npos);
    TeskAssertionHandler::uninstallForCurrentThread();
    // Uninstalling also clears a handler that was put in the dictionary directly.
    EXPECT_FALSE(mac::ThreadDictionary::current()->contains("NSAssertionHandler"));
}

TEST_F(AssertionHandlerTest, OtherThreadsKeepTheDefaultHandling) {
    bool threw = false;
    // The handler belongs to one thread, so the assertion throws in the worker. It has to be
    // caught there, because an exception leaving a thread function ends the program.
    std::thread worker([&] {
        try {
            TeskCAssert(false, "worker assertion");
        } catch (const TeskAssertionFailure&) {
            threw = true;
        }
    });
    // The join orders the worker's write to threw before the read below.
    worker.join();
    EXPECT_TRUE(threw);
    EXPECT_EQ(console().find("worker assertion"), std::string::npos);
}

} // namespace
