// The Setup program as ./run starts it: what it writes to the system console (NSLog's lines) goes to the
// root's system.log only, never to the terminal the run shows.

#include "appshell/AppTestSupport.h"

#include "mac/SystemLog.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

class SetupProgramTest : public apptest::AppTest {
protected:
    // An unsupported system: the refusal's line goes to the console before the program ends.
    SetupProgramTest() : AppTest(apptest::worldWith([](mac::Value& host) { host.set("OSVersion", "10.5.8"); })) {}
};

TEST_F(SetupProgramTest, TheConsolesLinesStayInTheSystemLog) {
    const std::filesystem::path err = root_.path() / "setup.err";
    const std::string command = "unset DISPLAY; RS_PLATFORM_ROOT='" + root_.path().string() +
                                "' '" SETUP_PROGRAM "' >/dev/null 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_NE(root_.readFile(mac::SystemLog::logFileMacPath()).find("OS Not Supported!"), std::string::npos);
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "");
}

} // namespace
