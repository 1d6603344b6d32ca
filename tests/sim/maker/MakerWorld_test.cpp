// The maker's services in the world state: their host names in "Endpoints" while they serve, and
// maker-sim serving a laid-out world as a program.

#include "MakerTestClient.h"

#include "mac/Journal.h"
#include "mac/WorldState.h"
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

namespace simmaker::test {
namespace {

TEST(MakerWorld, EveryHostIsMappedOnBothPortsWhileServing) {
    // The expected endpoint strings are built from the ports the simulator reports, so the test
    // fixes no port number of its own.
    auto f = std::make_unique<MakerFixture>();
    const std::string http = "127.0.0.1:" + std::to_string(f->maker().httpPort());
    const std::string https = "127.0.0.1:" + std::to_string(f->maker().httpsPort());
    mac::Value endpoints = mac::WorldState::read("Endpoints");
    // The count guards the loop below, which would pass without checking anything if the host list
    // came back empty.
    EXPECT_EQ(f->maker().hostNames().size(), 7u);
    for (const auto& host : f->maker().hostNames()) {
        SCOPED_TRACE(host);
        // Both keys of a host lead to the same loopback address and differ only in the listener:
        // port 80 goes to the http one, 443 to the https one.
        EXPECT_EQ(endpoints[host + ":80"].asString(), http);
        EXPECT_EQ(endpoints[host + ":443"].asString(), https);
    }

    // A host renamed while serving: the old name goes, the new one comes.
    f->maker().updateSection([](mac::Value& s) {
        s.set("Hosts", mac::Value::dictionary({{"Support", "help.tarvolk.lan"}}));
    });
    // The table has to be read again, because the earlier value shows it as it was before the
    // rename.
    endpoints = mac::WorldState::read("Endpoints");
    EXPECT_FALSE(endpoints.contains("support.tarvolk.lan:80"));
    EXPECT_EQ(endpoints["help.tarvolk.lan:80"].asString(), http);
    // A real request under the new name shows that the mapping is followed and the support page
    // answers there, not just that a key was written.
    EXPECT_EQ(get("http://help.tarvolk.lan/support").status, 200);

    // Another simulator's entry stays when the maker stops.
    mac::WorldState::update("Endpoints", [](mac::Value& doc) { doc.set("192.168.0.1:80", "127.0.0.2:8080"); });
    // The simulator is stopped by hand while the fixture still holds its root, so the table can be
    // read afterwards. A size of 1 means both ports of every maker host are gone and only the
    // foreign entry is left.
    f->maker().stop();
    endpoints = mac::WorldState::read("Endpoints");
    EXPECT_EQ(endpoints.size(), 1u);
    EXPECT_EQ(endpoints["192.168.0.1:80"].asString(), "127.0.0.2:8080");
}

TEST(MakerWorld, RefusesToBindOutsideLoopback) {
    MakerOptions o;
    o.loopback = "192.168.0.1";
    o.https = false;
    // Construction stands outside EXPECT_THROW, so the refusal has to come from start(); a
    // constructor that threw would fail the test.
    MakerSim maker(o);
    EXPECT_THROW(maker.start(), std::runtime_error);
}

TEST(MakerWorld, FaultsOfTheSectionAreReadAndUnknownKindsRefused) {
    // Reading the section doesn't judge the faults: "Sulk" passes through fromSection and is
    // refused by the constructor below, before anything is started.
    MakerOptions o = MakerOptions::fromSection(
        mac::Value::dictionary({{"Loopback", "127.0.0.7"},
                                {"Https", false},
                                {"Faults", mac::Value::array({mac::Value::dictionary({{"Kind", "Sulk"}})})}}));
    EXPECT_EQ(o.loopback, "127.0.0.7");
    EXPECT_FALSE(o.https);
    EXPECT_THROW(MakerSim{o}, ConfigError);
}

#ifdef MAKER_SIM_PROGRAM
TEST(MakerSimProgram, ServesTheWorldsMakerSectionUntilStopped) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value section = MakerFixture::baseSection();
    section.set("Loopback", "127.0.0.8");
    world.set("Maker", section);
    world.set("Files", MakerFixture::baseFiles());
    // Declared before the program, so it is destroyed after it and the child never outlives the
    // folder it works in.
    testsupport::TempRoot root(world);

    testsupport::ChildProgram program(MAKER_SIM_PROGRAM, {"--root", root.path().string()});
    // Reading this line waits for the program to report its listener. Only the prefix is compared,
    // since the port after it isn't known beforehand.
    const std::string first = program.readLine();
    ASSERT_TRUE(first.starts_with("maker-sim: http 127.0.0.8:")) << first;
    for (std::size_t i = 0; i < 7; ++i)
        ASSERT_TRUE(program.readLine().starts_with("maker-sim: serving ")) << i;

    FetchReply offer = post(std::string("https://") + kRedirect + kUpdatePath, softwareRequest("Ktx-Vd52", "1.0"));
    ASSERT_TRUE(offer.ok()) << offer.error;
    EXPECT_NE(offer.body.find("<ns:DownloadURI>http://download.tarvolk.lan/updates/Rurarud-1.5.zip"),
              std::string::npos);
    EXPECT_EQ(get(std::string("http://") + kRedirect + "/redir/metrics/fenro/lantrove?appid=lantrove").status, 200);
    // The requests were served in the child but are read here, because both processes use the same
    // root. Entries follow the order of the requests: the update check first, then the metrics
    // call, whose appid=lantrove is its first pair.
    auto requests = mac::Journal::entries("MakerRequest");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["Service"].asString(), "SoftwareUpdate");
    EXPECT_EQ(requests[1]["Pairs"].at(0)["Value"].asString(), "lantrove");

    EXPECT_EQ(program.terminate(), 0);
    EXPECT_EQ(mac::WorldState::read("Endpoints").size(), 0u);
}

TEST(MakerSimProgram, ASecondSimulatorOnATakenAddressRefusesToStart) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value section = MakerFixture::baseSection();
    section.set("Loopback", "127.0.0.10");
    world.set("Maker", section);
    testsupport::TempRoot root(world);
    testsupport::ChildProgram first(MAKER_SIM_PROGRAM, {"--root", root.path().string()});
    const std::string line = first.readLine();
    const std::string prefix = "maker-sim: http 127.0.0.10:";
    ASSERT_TRUE(line.starts_with(prefix)) << line;
    const int port = std::stoi(line.substr(prefix.size()));

    section.set("HttpPort", port);
    world.set("Maker", section);
    // The changed world goes into a file of its own, so the second program gets the fixed port
    // while sharing the root with the first.
    const auto secondWorld = root.path() / "second.plist";
    ASSERT_TRUE(mac::writePlistFile(secondWorld, world));
    testsupport::ChildProgram second(MAKER_SIM_PROGRAM,
                                     {"--root", root.path().string(), "--world", secondWorld.string()}, true);
    EXPECT_EQ(second.readLine(),
              "maker-sim: maker simulator (http) cannot listen on 127.0.0.10:" + std::to_string(port) +
                  ": the address is in use (is another simulator running there?)");
    EXPECT_EQ(second.wait(), 1);
    // An exit status of 0 shows the first program was still running normally after the second one
    // failed.
    EXPECT_EQ(first.terminate(), 0);
}

TEST(MakerSimProgram, AWorldWithoutMakerSectionIsRefused) {
    testsupport::TempRoot root;
    testsupport::ChildProgram program(MAKER_SIM_PROGRAM, {"--root", root.path().string()});
    EXPECT_EQ(program.readLine(), "") << "it ends without serving";
    EXPECT_EQ(program.terminate(), 1);
}
#endif

} // namespace
} // namespace simmaker::test
