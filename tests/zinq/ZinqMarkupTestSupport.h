#pragma once
// A fixture for markup with the toolkit's own element kinds: the toolkit started (the kinds nobody defines are
// reported missing, quietly), a temporary root for markup files, and a recording host that names them. Pages
// kept under tests/data/zinq are copied in by name.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "support/RecordingZinqHost.h"
#include "support/TempRoot.h"
#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

#include <gtest/gtest.h>

namespace markuptest {

class MarkupTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        ZinqAssertionRecorder quiet;
        ZinqInitialize();
    }
    void TearDown() override {
        ZinqTerminate();
        mac::MainLoop::main().reset();
    }

    // Writes a markup file and answers its Mac path; the host knows it by name.
    std::string file(const std::string& name, const std::string& contents) {
        const std::string path = "/private/tmp/zinq/" + name;
        root.writeFile(path, contents);
        host->resourceFiles[name] = path;
        return path;
    }
    // Copies a page from the tests' data folder.
    std::string page(const std::string& name) {
        std::ifstream in(testsupport::TempRoot::sourceDir() / "tests" / "data" / "zinq" / name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        std::ostringstream contents;
        contents << in.rdbuf();
        return file(name, contents.str());
    }
    std::shared_ptr<ZinqElement> load(const std::string& location) {
        return ZinqParser::parserWithHost(host)->loadFile(location);
    }

    mac::ScopedClockMode virtualTime{mac::ClockMode::Virtual};
    testsupport::TempRoot root;
    std::shared_ptr<testsupport::RecordingZinqHost> host = std::make_shared<testsupport::RecordingZinqHost>();
    ZinqAssertionRecorder assertions;
};

} // namespace markuptest
