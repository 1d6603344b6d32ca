#pragma once
// A laid-out root in virtual time with the main loop ready, for the SystemConfiguration stand-in's tests.

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace mac::sysconfig {

constexpr const char* kEthernet = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0001";
constexpr const char* kWiFi = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0002";

class SysConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainLoop::setMainThread();
        MainLoop::main().reset();
    }
    void TearDown() override { MainLoop::main().reset(); }

    // Runs the main loop for ms of virtual time.
    void runFor(std::uint64_t ms) { MainLoop::main().runUntil(Clock::monotonicMs() + ms); }

    ScopedClockMode virtualTime_{ClockMode::Virtual};
    testsupport::TempRoot root_;
};

} // namespace mac::sysconfig
