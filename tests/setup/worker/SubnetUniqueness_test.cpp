// Subnet uniqueness between the Mac's adapters: the address folding, the pair rule, and the
// adapters of the worker's world.

#include "setup/worker/SubnetUniqueness.h"

#include "WorkerWorld.h"

#include <gtest/gtest.h>

namespace {

// Each part is added after the ones before it are moved up by eight bits, so the first part ends
// in the highest byte: 192, 168, 1, 1 are C0, A8, 01, 01 in hexadecimal and give 0xC0A80101.
TEST(SubnetUniqueness, AddressesFoldFromTheLeft) {
    struct Case {
        const char* dotted;
        std::uint32_t value;
    } cases[] = {
        {"192.168.1.1", 0xC0A80101u}, {"255.255.255.0", 0xFFFFFF00u}, {"0.0.0.0", 0u}, {"10.0.1.1", 0x0A000101u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dotted);
        EXPECT_EQ(ipToULong(c.dotted), c.value);
    }
}

TEST(SubnetUniqueness, PairsConflictUnderTheWiderMask) {
    struct Case {
        const char *gatewayA, *maskA, *gatewayB, *maskB;
        bool unique;
    } cases[] = {
        {"10.0.0.1", "255.0.0.0", "10.1.0.1", "255.255.0.0", false}, // the wider mask decides
        {"10.1.0.1", "255.255.0.0", "10.0.0.1", "255.0.0.0", false},
        {"192.168.0.1", "255.255.255.0", "192.168.0.254", "255.255.255.0", false},
        {"192.168.0.1", "255.255.255.0", "192.168.1.1", "255.255.255.0", true},
        {"192.168.0.1", "255.255.255.0", "10.0.1.1", "255.255.255.0", true},
        {"", "255.255.255.0", "192.168.0.1", "255.255.255.0", true},          // no router address
        {"192.168.0.1", "", "192.168.0.1", "255.255.255.0", true},            // no mask
        {"192.168.0.1", "255.0.255.0", "192.168.0.1", "255.255.255.0", true}, // not a mask
        {"192.168.0.300", "255.255.255.0", "192.168.0.1", "255.255.255.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gatewayA) + "/" + c.maskA + " vs " + c.gatewayB + "/" + c.maskB);
        EXPECT_EQ(areSubnetsUnique(c.gatewayA, c.maskA, c.gatewayB, c.maskB), c.unique);
    }
}

// Takes the worker's standard world unchanged; the class gives these tests a suite name of their
// own.
class SubnetUniquenessOnTheMac : public workertest::WorkerWorld {};

TEST_F(SubnetUniquenessOnTheMac, AnAdapterIsNeverComparedWithItself) {
    // One wired adapter (10.0.1.1) and the Wi-Fi adapter (192.168.0.1): unique either way.
    const auto wired = TeskLibAdapterInfo::enumerateWiredAdapters();
    const auto wireless = TeskLibAdapterInfo::enumerateWirelessAdapters();
    // Without this, an empty list would make the checks below pass with nothing compared.
    ASSERT_EQ(wired.size(), 1u);
    EXPECT_TRUE(ensureUniqueSubnetsForAdapters(wired, wired));
    EXPECT_TRUE(ensureUniqueSubnetsForAdapters(wireless, wired));
    // The same adapter listed as another record with the same service is still itself.
    EXPECT_TRUE(ensureUniqueSubnetsForAdapters(wired, TeskLibAdapterInfo::enumerateWiredAdapters()));
    // Wi-Fi against Wi-Fi: each record of one service is skipped; against the list on its own, true.
    EXPECT_TRUE(ensureUniqueSubnetsForAdapters(wireless, wireless));
}

// The Ethernet adapter leads to a router on the Wi-Fi router's subnet.
class SubnetConflictOnTheMac : public workertest::WorkerWorld {
protected:
    mac::Value world() override {
        mac::Value w = macWith({"192.168.0.23", "192.168.0.254"}, {"192.168.0.100", enginetest::kWirelessRouter});
        mac::Value tools(mac::Dictionary{});
        tools.set(MountedDriveInfo::kDiskUtilityPath, "sim/diskutil/sim-diskutil");
        w.set("Tools", tools);
        return w;
    }
};

TEST_F(SubnetConflictOnTheMac, TheUserIsAskedThreeTimesThenTheConflictStands) {
    struct Case {
        const char* name;
        std::vector<workertest::PageAnswer> answers;
        std::size_t questions;
    } cases[] = {
        {"three answers",
         {workertest::PageAnswer::any(kHSCGatewayConflict), workertest::PageAnswer::any(kHSCGatewayConflict),
          workertest::PageAnswer::any(kHSCGatewayConflict)},
         3},
        {"cancel", {workertest::PageAnswer::cancel(kHSCGatewayConflict)}, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty, and an empty optional isn't equal to false, so a step that never ran can't
        // pass as a conflict.
        std::optional<bool> unique;
        std::uint64_t took = 0;
        // Registered again for each case, because it holds references to variables that end with
        // the loop's pass. The conflict is returned as an error code, as a step reports failure.
        steps_->on("discover", [&](workertest::Worker& w) {
            const std::uint64_t start = mac::Clock::monotonicMs();
            unique = ensureUniqueWirelessSubnet(w);
            took = mac::Clock::monotonicMs() - start;
            return VazavevAduroroErrorCode(unique.value() ? 0 : kVAErrorConflictingGateways);
        });
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<workertest::Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
        harness_->setScript(c.answers);
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(unique, false);
        EXPECT_EQ(harness_->count(kHSCGatewayConflict), c.questions);
        // Shows that every scripted answer was used; together with the count of questions, this
        // proves that asking stops after the third answer or at the cancel.
        EXPECT_EQ(harness_->unusedAnswers(), 0u);
        if (c.questions == 3) {
            // The three attempts take at least 15 s each, 45000 ms of virtual time in total. The
            // cancelled case has no lower bound.
            EXPECT_GE(took, 3u * 15000u);
        }
    }
    // Read once after both cases. The pair is logged with the Wi-Fi router first and the wired one
    // second.
    const std::string log = logText();
    EXPECT_NE(log.find("Found conflicting subnets (IP, subnetMask) (192.168.0.1, 255.255.255.0) and (192.168.0.254, "
                       "255.255.255.0)"),
              std::string::npos);
    EXPECT_NE(log.find("Failed to resolve gateway IP conflict after 3 attempts"), std::string::npos);
}

} // namespace
