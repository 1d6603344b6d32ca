#include "mac/Task.h"

#include "mac/Exception.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>


namespace {

TEST(Task, RunsAMappedProgramWithArgumentsVerbatim) {
    testsupport::TempRoot root;
    root.writeExecutable("/usr/bin/echoargs", "for a in \"$@\"; do echo \"[$a]\"; done; pwd; echo \"$RS_PLATFORM_ROOT\" >&2\n");
    mac::Task t;
    t.setLaunchPath("/usr/bin/echoargs");
    t.setArguments({"a b", "$(rm -rf /)", ";|&"});
    t.setCurrentDirectoryPath("/Library");
    t.launch();
    std::string out, err;
    t.readToEnd(&out, &err);
    t.waitUntilExit();
    EXPECT_EQ(t.terminationStatus(), 0);
    EXPECT_EQ(out, "[a b]\n[$(rm -rf /)]\n[;|&]\n" + (root.path() / "Library").string() + "\n");
    EXPECT_EQ(err, root.path().string() + "\n");
}

TEST(Task, RefusesPathsOutsideTheRootOrNotExecutable) {
    testsupport::TempRoot root;
    root.writeFile("/usr/bin/plain", "not executable");
    for (const char* path : {"/../bin/sh", "/usr/bin/missing", "/usr/bin/plain"}) {
        SCOPED_TRACE(path);
        mac::Task t;
        t.setLaunchPath(path);
        EXPECT_THROW(t.launch(), mac::Exception);
    }
}

} // namespace
