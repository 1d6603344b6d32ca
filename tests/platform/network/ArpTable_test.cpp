/*
 * Checks the listing, purging and deleting of neighbour entries, and the text form of link
 * addresses. The fixture stores a table as a world-state document with a hosts file beside it, and
 * the code under test reaches that table through the routing sysctl and the routing socket.
 * Deletions are judged twice, by the answer and by reading the document again. Opening the socket
 * is tried once per process, so its failure is tested in a child process.
 */
#include "platform/network/ArpTable.h"

#include "mac/HostTable.h"
#include "mac/RoutingSocket.h"
#include "mac/WorldState.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using mac::Value;
namespace route = mac::route;

// Optional keys are left out when they do not apply. An entry without a link address is an
// incomplete one, which purging removes.
Value arpEntry(const std::string& address, const std::string& link, const std::string& iface, bool proxy = false,
               bool gateway = false) {
    Value e = Value::dictionary({{"IPAddress", address}, {"Interface", iface}});
    if (!link.empty())
        e.set("LinkAddress", link);
    if (proxy)
        e.set("Proxy", true);
    if (gateway)
        e.set("Gateway", true);
    return e;
}

// The type number decides the hardware name in a listing: 6 gives "Ethernet", 135 "VLan" and 144
// "Firewire".
Value arpInterface(int index, int type) {
    return Value::dictionary({{"Index", index}, {"Type", type}});
}

// The form in which a neighbour is listed. All five keys are present even when nothing is known,
// with empty text as the value, because the tests compare whole dictionaries.
Value entryDictionary(const std::string& host, const std::string& name, const std::string& type,
                      const std::string& address, const std::string& mac) {
    return Value::dictionary({{"HostName", host},
                              {"HardwareName", name},
                              {"HardwareType", type},
                              {"IPAddress", address},
                              {"MacAddress", mac}});
}

class ArpTableTest : public ::testing::Test {
protected:
    // One test also calls this by hand between its cases, so it must overwrite everything and
    // depend on nothing left from before.
    void SetUp() override {
        // The first name in a line is the one listed for an address; the later ones are aliases
        // that a deletion also accepts.
        root_.writeFile("/etc/hosts", "# the host table\n127.0.0.1 localhost\n"
                                      "10.0.1.1   router.home router  # the gateway\n"
                                      "10.0.1.30  printer.home\n::1 localhost6\n");
        writeTable(Value::array({
            arpEntry("10.0.1.1", "00:1b:63:0a:0b:0c", "en0"),
            arpEntry("10.0.1.7", "", "en0"),
            arpEntry("10.0.1.9", "aa:bb:cc:dd:ee:ff", "vlan0"),
            arpEntry("10.0.1.20", "00:11:22:33:44:55:66:77", "fw0"),
            arpEntry("10.0.1.30", "02:00:00:00:00:30", "en0", /*proxy=*/true),
            arpEntry("10.0.1.40", "02:00:00:00:00:40", "en0", false, /*gateway=*/true),
            arpEntry("10.0.1.40", "02:00:00:00:00:41", "en0", /*proxy=*/true),
            arpEntry("10.0.1.50", "02:00:00:00:00:50", "tun0"),
        }));
    }

    // Replaces the whole document, so earlier deletions leave no trace.
    void writeTable(const Value& entries) {
        mac::WorldState::write(route::kArpDocument,
                               Value::dictionary({{"Interfaces", Value::dictionary({{"en0", arpInterface(4, 6)},
                                                                                    {"vlan0", arpInterface(9, 135)},
                                                                                    {"fw0", arpInterface(12, 144)}})},
                                                  {"Entries", entries}}));
    }

    static std::vector<std::string> listedAddresses() {
        std::vector<std::string> out;
        const Value document = mac::WorldState::read(route::kArpDocument);
        // The "p" behind a proxy entry tells apart two entries that share an address.
        for (const auto& e : document["Entries"].arrayValue())
            out.push_back(e["IPAddress"].asString() + (e["Proxy"].asBool() ? "p" : ""));
        return out;
    }

    testsupport::TempRoot root_;
};

TEST_F(ArpTableTest, EntriesDescribeEveryNeighbourInTheKernelsOrder) {
    auto entries = ArpEntries(false);
    ASSERT_TRUE(entries);
    // The count is asserted first, since the following lines use indexes up to 7.
    ASSERT_EQ(entries->size(), 8u);
    // Bytes are written without leading zeros, so 0a becomes "a" and 00 becomes "0".
    EXPECT_EQ((*entries)[0], entryDictionary("router.home", "en0", "Ethernet", "10.0.1.1", "0:1b:63:a:b:c"));
    EXPECT_EQ((*entries)[1], entryDictionary("", "en0", "Ethernet", "10.0.1.7", ""));
    EXPECT_EQ((*entries)[2], entryDictionary("", "vlan0", "VLan", "10.0.1.9", "aa:bb:cc:dd:ee:ff"));
    // Link addresses are not limited to six bytes: this one has eight and is written in full.
    EXPECT_EQ((*entries)[3], entryDictionary("", "fw0", "Firewire", "10.0.1.20", "0:11:22:33:44:55:66:77"));
    EXPECT_EQ((*entries)[4], entryDictionary("printer.home", "en0", "Ethernet", "10.0.1.30", "2:0:0:0:0:30"));
    EXPECT_EQ((*entries)[7], entryDictionary("", "", "", "10.0.1.50", "2:0:0:0:0:50")) << "an unknown interface";
    EXPECT_EQ(listedAddresses().size(), 8u) << "listing changes nothing";
}

TEST_F(ArpTableTest, PurgingDeletesAndLeavesOutIncompleteEntries) {
    auto entries = ArpEntries(true);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 7u);
    for (const auto& e : *entries)
        EXPECT_NE(e["IPAddress"].asString(), "10.0.1.7");
    // The entry must be missing from the table itself and not only from the answer. One incomplete
    // entry of eight is gone, which leaves seven.
    const auto left = listedAddresses();
    EXPECT_EQ(std::count(left.begin(), left.end(), "10.0.1.7"), 0);
    EXPECT_EQ(left.size(), 7u);
}

TEST_F(ArpTableTest, DeletingRemovesOnlyEntriesThatCanBeDeleted) {
    struct Case {
        std::optional<std::string> host;
        bool deleted;
        std::string gone; // the entry that disappears ("" for none)
    } cases[] = {
        {"10.0.1.1", true, "10.0.1.1"},    {"router.home", true, "10.0.1.1"},
        {"ROUTER", true, "10.0.1.1"},      {"10.0.1.7", true, "10.0.1.7"}, // incomplete, on Ethernet
        {"10.0.1.9", true, "10.0.1.9"},                                    // VLAN
        {"10.0.1.20", false, ""},                                          // FireWire entries are listed, not deleted
        {"10.0.1.30", true, "10.0.1.30p"}, // only a proxy entry: found on the second try
        {"10.0.1.40", true, "10.0.1.40p"}, // the plain entry goes through a gateway; the proxy one is deleted
        {"10.0.1.50", false, ""},          // an interface type that is not deleted
        {"10.0.1.99", false, ""},          // no entry, not even as proxy
        {"unknown.home", false, ""},       {"", false, ""},
        {std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.value_or("(none)"));
        // Each case needs the full table again, since the case before may have deleted from it.
        SetUp();
        // A fatal failure inside a function called by hand returns from that function only, so it
        // has to be looked for here.
        ASSERT_FALSE(HasFatalFailure());
        auto before = listedAddresses();
        EXPECT_EQ(ArpDeleteEntry(c.host), c.deleted);
        auto after = listedAddresses();
        // Takes the expected entry out of the earlier list, so the comparison also shows that the
        // other entries stayed, in their order. The text must name an entry that exists, because
        // erasing at the end of a vector is undefined.
        if (!c.gone.empty())
            before.erase(std::find(before.begin(), before.end(), c.gone));
        EXPECT_EQ(after, before);
    }
}

TEST_F(ArpTableTest, DeletingByDictionaryTakesItsAddress) {
    EXPECT_TRUE(ArpDeleteEntryForDictionary(Value::dictionary({{"IPAddress", "10.0.1.9"}, {"HostName", "x"}})));
    // An address that is not text counts as no address, and nothing is deleted.
    EXPECT_FALSE(ArpDeleteEntryForDictionary(Value::dictionary({{"IPAddress", 7}})));
    EXPECT_FALSE(ArpDeleteEntryForDictionary(Value()));
    EXPECT_EQ(listedAddresses().size(), 7u);
}

TEST_F(ArpTableTest, AnEntryAlreadyGoneStillCountsAsDeleted) {
    // A delete for an entry that is gone fails with ESRCH, which the delete path takes as done.
    ASSERT_TRUE(ArpDeleteEntry("10.0.1.1"));
    auto socket = route::RoutingSocket::open();
    ASSERT_TRUE(socket);
    // The message is a header directly followed by the destination. No other address comes after
    // it, so only the destination bit is set in the header.
    std::vector<std::uint8_t> message(sizeof(route::MessageHeader) + sizeof(route::InetArpAddress), 0);
    route::MessageHeader header{};
    // The length covers the header and the address together, not the header alone.
    header.length = static_cast<std::uint16_t>(message.size());
    header.version = route::kMessageVersion;
    header.type = route::kMessageDelete;
    header.addresses = route::kAddressDestination;
    route::InetArpAddress destination{};
    destination.length = sizeof destination;
    destination.family = route::kFamilyInet;
    destination.address = *mac::parseIPv4Address("10.0.1.1");
    // Both parts are copied in as bytes, so nothing depends on how the buffer is aligned.
    std::memcpy(message.data(), &header, sizeof header);
    std::memcpy(message.data() + sizeof header, &destination, sizeof destination);
    // Cleared so that the value checked below is known to come from this write.
    errno = 0;
    EXPECT_EQ(socket->write(message.data(), message.size()), -1);
    EXPECT_EQ(errno, ESRCH);
    route::MessageHeader echoed{};
    // The buffer takes only the header of the echo. The rest of that message is not kept for
    // later, so the next read finds nothing.
    ASSERT_EQ(socket->read(&echoed, sizeof echoed), static_cast<ssize_t>(sizeof echoed));
    EXPECT_EQ(echoed.error, ESRCH) << "the kernel echoes a failed message with its error";
    EXPECT_EQ(socket->read(&echoed, sizeof echoed), 0);
}

TEST_F(ArpTableTest, LinkAddressTextSkipsTheInterfaceNameAndRefusesWhatDoesNotFit) {
    // The eight leading bytes are fixed. Byte 5 holds the length of the name and byte 6 that of
    // the address. With a name of three, the address starts at 8 + 3 = 11 and ends with byte 16.
    std::uint8_t link[24] = {
        24,  route::kFamilyLink, 4, 0, route::kInterfaceEthernet, 3, 6, 0, 'e', 'n', '0', 0x00, 0x1b, 0x63, 0x0a, 0x0b,
        0x0c};
    EXPECT_EQ(ArpFormatLinkAddress(link, sizeof link), "0:1b:63:a:b:c");
    // With 12 readable bytes only the first byte of the address is within reach, so no part of it
    // is written.
    EXPECT_EQ(ArpFormatLinkAddress(link, 12), "") << "the address lies past what can be read";
    link[0] = 12;
    EXPECT_EQ(ArpFormatLinkAddress(link, sizeof link), "") << "the address lies past the structure's length";
    // Restored so that the next check depends on the zero address length alone.
    link[0] = 24;
    link[6] = 0;
    EXPECT_EQ(ArpFormatLinkAddress(link, sizeof link), "");
    EXPECT_EQ(ArpFormatLinkAddress(nullptr, 0), "");
}

// A walk over a table the kernel got wrong stops at a message that cannot be right.
TEST_F(ArpTableTest, AZeroOrOversizedMessageLengthStopsTheWalk) {
    auto entries = ArpEntries(false);
    ASSERT_TRUE(entries);
    // The sysctl's own table as bytes: its first message is well formed.
    std::size_t size = 0;
    const int name[] = {4, 17, 0, 2, 2, 0x400};
    // The first call has no buffer and only asks for the size; the second fills a buffer of that
    // size.
    ASSERT_EQ(route::routingTableSysctl(name, 6, nullptr, &size), 0);
    std::vector<std::uint8_t> table(size);
    ASSERT_EQ(route::routingTableSysctl(name, 6, table.data(), &size), 0);
    std::uint16_t first = 0;
    // A message begins with its own length, so this is also the offset at which the second message
    // starts.
    std::memcpy(&first, table.data(), sizeof first);

    struct Case {
        const char* name;
        std::uint16_t secondLength;
    } cases[] = {{"zero", 0}, {"past the end", static_cast<std::uint16_t>(size)}, {"too short", 40}};
    // A length of zero would keep the walk on the same message for ever. A length equal to the
    // whole table, counted from the second message, ends beyond the buffer by the size of the
    // first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, and only the length of the second message.
        std::vector<std::uint8_t> bad = table;
        std::memcpy(bad.data() + first, &c.secondLength, sizeof c.secondLength);
        mac::WorldState::update(route::kArpDocument, [&](Value& doc) { doc.set("RawTable", Value(bad)); });
        auto walked = ArpEntries(false);
        ASSERT_TRUE(walked);
        // The walk keeps what it read before the bad message and still counts as successful.
        ASSERT_EQ(walked->size(), 1u);
        EXPECT_EQ((*walked)[0]["IPAddress"].asString(), "10.0.1.1");
    }
}

TEST_F(ArpTableTest, FailuresAnswerFalseAndTheProcessGoesOn) {
    ::testing::internal::CaptureStderr();
    // Seven is no command that the function knows: it reports this on standard error and answers
    // false.
    EXPECT_FALSE(ArpRoutingMessage(7));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("internal wrong cmd"), std::string::npos);

    // Without the document there is no table, so listing and deleting both have to answer false.
    std::filesystem::remove(mac::WorldState::file(route::kArpDocument));
    EXPECT_FALSE(ArpEntries(false)) << "no table to read";
    EXPECT_FALSE(ArpDeleteEntry("10.0.1.1"));
}

// The routing socket is opened once per process, so this runs in a fresh one: a Mac whose routing
// socket cannot be opened answers false and carries on (the process would otherwise end with 1).
TEST(ArpTableDeathTest, ASocketThatCannotBeOpenedIsAFailureNotAnExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit codes differ by cause: 0 if the deletion answered false, 2 if it claimed success.
    // The expected output also needs "still here" after the socket's error, which shows that the
    // call returned.
    EXPECT_EXIT(
        {
            testsupport::TempRoot root;
            const bool deleted = ArpDeleteEntry("10.0.1.1");
            std::fprintf(stderr, "still here\n");
            std::error_code ec;
            std::filesystem::remove_all(root.path(), ec); // exit skips the root's own clean-up
            std::exit(deleted ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "socket: .*\nstill here");
}

// The fresh process's root goes with it.
TEST(ArpTableLeftRoots, theDeathTestLeavesNoRoot) {
    // Starts at -1, so a status that was never filled in cannot pass for success.
    int status = -1;
    // Starts this same program again, limited to the one test above, and collects the roots it
    // leaves behind. The filter spells out that test's name, so both have to be renamed together.
    const auto left = testsupport::TempRoot::leftBehindBy(
        {std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=ArpTableDeathTest.ASocketThatCannotBeOpenedIsAFailureNotAnExit"},
        status);
    EXPECT_EQ(status, 0);
    // The first element is only read when the check fails, and then the list is not empty.
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left.front();
}

} // namespace
