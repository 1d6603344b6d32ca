// The set-up error codes: every row of the table, the fallbacks with their log lines, and the error
// object.

#include "services/VazavevAduroroError.h"

#include "support/AppLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Pins the mapping between set-up error codes, their English text, their localized string ids and
// their 32-bit result codes. One table drives the main test, which takes each row through the
// text, the error object, the localized description and the result code in both directions. The
// other tests cover what lies outside the table: fallback values, their log lines, client results
// and the caller's user info. A fake loader stands in for the string resources, and a log capture
// in the fixture shows which lookups were reported as undefined.
struct Row {
    int code;
    const char* text;        // null: none
    int stringID;            // 0: none
    // Wider than the 32-bit result, so that -1 can mean none while 0x82BD0100 and the like stay
    // positive.
    std::int64_t resultCode; // -1: none
};

// The table as the set-up's documentation gives it, with a string id for every code but 0: whatever a run
// ends with, the failure page and the error details describe it.
const Row kTable[] = {
    {0, "No Error... A-OK.", 0, 0},
    {2001, "Wrong HNAP Admin Password.", 10033, 0x82BD0100},
    {2002, "Could not connect to network.", 10034, 0x82BD0101},
    {2003, nullptr, 10037, 0x82BD0104},
    {2004, "No adapters found...Check your preferences.plist.", 10043, 0x82BD010A},
    {2005, "Couldn't enable the adapter.", 10060, 0x82BD011F},
    {2006, "The adapter disappeared!!!!", 10061, 0x82BD0122},
    {2022, "Pushing PPPoE credentials Failure.", 10062, -1},
    {2023, "Could not update router settings.", 10063, 0x82BD0123},
    {2024, "Could not enable safe surfing.", 10064, -1},
    {2025, "Reboot Failed!", 10065, -1},
    {2026, "Failed to install Ravozuz Tool.", 10066, 0x82BD0124},
    {2027, "Currently connected to a router that is NOT our desired Ravozuz.", 10035, 0x82BD0102},
    {2029, nullptr, 10045, 0x82BD010C},
    {2030, nullptr, 10046, 0x82BD010D},
    {2031, nullptr, 10053, 0x82BD010E},
    {2032, "The Wavlet cmd line tool failed.", 10067, 0x82BD0125},
    {2033, "Wrong serial number.", 10038, 0x82BD0105},
    {2034, "Wrong model name.", 10054, 0x82BD010F},
    {2035, "Conflicting gateways.", 10059, 0x82BD0114},
    {2036, "Device creation failed.", 10068, -1},
    {2037, "No network found.", 10069, -1},
    {2038, "Dictionary creation failed.", 10070, 0x82BD0126},
    {2039, "Missing serial number", 10039, 0x82BD0106},
    {2040, "Missing model name", 10055, 0x82BD0110},
    {2041, nullptr, 10037, 0x82BD0104},
    {2042, nullptr, 10071, 0x82BD0103},
    {2043, nullptr, 10110, 0x82BD0121},
    {2044, "Operation cancelled by user", 10056, 0x82BD0111},
    {2045, "WAN Port Conflict", 10111, 0x82BD011A},
    {2046, "Wrong WAN Cable Didezezed", 10112, 0x82BD011B},
    {3001, "Zek Client hnap parse error.", 10047, 0x82BD0300},
    {3002, "Zek Client soap fault error.", 10048, 0x82BD0301},
    {3003, "Zek Client http authentication error.", 10049, 0x82BD0302},
    {3004, "Zek Client http unknown error.", 10050, 0x82BD0303},
    {3005, "Zek Client connection error.", 10051, 0x82BD0304},
    {3006, "Zek Client unknown error.", 10052, -1},
    {0x7FFF, nullptr, 10072, 0x82BD0305},
};

// Looks up string ids the way the resource loader does, and counts the lookups.
struct FakeLoader {
    std::map<int, std::string> strings;
    // Lets a test tell a lookup that found nothing from one that was never made.
    int lookups = 0;
    std::optional<std::string> localizedStringForID(int id) {
        ++lookups;
        auto it = strings.find(id);
        return it == strings.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

class SetupErrorCodes : public ::testing::Test {
protected:
    testsupport::TempRoot root_;
    testsupport::AppLog log_;
};

TEST_F(SetupErrorCodes, EveryRowConvertsAsTabled) {
    FakeLoader loader;
    // Filled before the checks start. 2003 and 2041 share id 10037, so both write the same string
    // to the same entry.
    for (const Row& row : kTable)
        if (row.stringID)
            loader.strings[row.stringID] = "localized " + std::to_string(row.stringID);
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.code);
        // A row without a text expects the generic one: 2003 gives "Unknown error code: 000007D3".
        const std::string text = row.text ? row.text : mac::format("Unknown error code: %08X", row.code);
        EXPECT_EQ(VazavevAduroroErrorText(row.code), text);

        auto error = VazavevAduroroError::errorWithCode(row.code);
        // The text also travels inside the error, under this key.
        EXPECT_EQ(error->userInfo()["HSC_MessageCode"].asString(), text);
        EXPECT_EQ(error->localizedDescription(loader),
                  row.stringID ? std::optional<std::string>("localized " + std::to_string(row.stringID))
                               : std::nullopt);

        // Code 0 belongs here as well: its result is 0, a real value that has to convert back to
        // 0.
        if (row.resultCode >= 0) {
            // The function's result is signed, and 0x82BD0100 would be negative, so it is made
            // unsigned before the comparison with the wider table value.
            EXPECT_EQ(static_cast<std::uint32_t>(HResultFromMacErrorCode(row.code)), row.resultCode);
            // 0x82BD0104 is shared: it goes back to 2003.
            const int back = row.code == 2041 ? 2003 : row.code;
            // Two codes with one result cannot both come back. 2041 becomes 0x82BD0104 and returns
            // as 2003, so a round trip can change the code.
            EXPECT_EQ(MacErrorCodeFromHResult(static_cast<unsigned>(row.resultCode)), back);
        } else {
            // 0x80004005 is the general failure result E_FAIL. It is not converted back here,
            // since it belongs to no single code.
            EXPECT_EQ(static_cast<std::uint32_t>(HResultFromMacErrorCode(row.code)), 0x80004005u);
        }
    }
    // Only this direction is searched for: rows without a result, such as 2022, do log a line from
    // HResultFromMacErrorCode.
    EXPECT_EQ(log_.text().find("MacErrorCodeFromHResult."), std::string::npos) << "every tabled code is known";
}

TEST_F(SetupErrorCodes, UnknownInputIsLoggedAndMappedToTheFallback) {
    // 2022 has a text and a string id but no result code, so for this conversion it counts as
    // undefined, just like -5.
    EXPECT_EQ(static_cast<std::uint32_t>(HResultFromMacErrorCode(2022)), 0x80004005u);
    EXPECT_EQ(static_cast<std::uint32_t>(HResultFromMacErrorCode(-5)), 0x80004005u);
    EXPECT_EQ(MacErrorCodeFromHResult(1), 0x7FFF);
    EXPECT_EQ(MacErrorCodeFromHResult(0x82BD0199u), 0x7FFF);
    // It differs from the result of 2001, 0x82BD0100, only in its top byte, so the full 32 bits
    // must match.
    EXPECT_EQ(MacErrorCodeFromHResult(0x00BD0100u), 0x7FFF) << "only the failure form counts";
    FakeLoader loader;
    EXPECT_EQ(VazavevAduroroError::errorWithCode(0)->localizedDescription(loader), std::nullopt);
    EXPECT_EQ(VazavevAduroroError::errorWithCode(1234)->localizedDescription(loader), std::nullopt);
    // Neither 0 nor an unknown code has a string id, so the answer comes without asking the
    // loader.
    EXPECT_EQ(loader.lookups, 0);

    const std::string text = log_.text();
    // Results are logged as signed decimals: 0x82BD0199 is 2193424793, and less 2^32 that is
    // -2101542503.
    for (const char* line : {"[Error] Undefined VazavevAduroroErrorCode 2022 passed to HResultFromMacErrorCode.",
                             "[Error] Undefined VazavevAduroroErrorCode -5 passed to HResultFromMacErrorCode.",
                             "[Error] Undefined HRESULT 1 passed to MacErrorCodeFromHResult.",
                             "[Error] Undefined HRESULT -2101542503 passed to MacErrorCodeFromHResult.",
                             "[Error] Undefined HRESULT 12386560 passed to MacErrorCodeFromHResult.",
                             "[Error] Unknown VazavevAduroroErrorCode 0 passed to localizedDescription().",
                             "[Error] Unknown VazavevAduroroErrorCode 1234 passed to localizedDescription()."})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The code is cut to its low 16 bits and printed with eight digits, so 0x12345 loses its leading 1
// and shows as 00002345. 2029 is in the table but has no text, so it gets this form too.
TEST_F(SetupErrorCodes, UnknownCodesHaveASixteenBitHexText) {
    EXPECT_EQ(VazavevAduroroErrorText(2029), "Unknown error code: 000007ED");
    EXPECT_EQ(VazavevAduroroErrorText(-1), "Unknown error code: 0000FFFF");
    EXPECT_EQ(VazavevAduroroErrorText(0x12345), "Unknown error code: 00002345");
}

TEST_F(SetupErrorCodes, ClientResultsBecomeCodes) {
    struct Case {
        // 1 to 6 map to 3000 plus the number and 0 stays 0. Values outside that range, negative
        // ones included, fall back to 3006.
        std::int32_t clientResult;
        int expected;
    } cases[] = {{0, 0}, {1, 3001}, {2, 3002}, {3, 3003}, {4, 3004}, {5, 3005}, {6, 3006}, {0x8000, 3006}, {-1, 3006}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientResult);
        EXPECT_EQ(VazavevAduroroErrorFromClientResult(&c.clientResult), c.expected);
    }
    // A missing result is treated as an unknown client error, not as success.
    EXPECT_EQ(VazavevAduroroErrorFromClientResult(nullptr), 3006);
}

TEST_F(SetupErrorCodes, TheErrorObjectKeepsItsCodeAndTheCallersUserInfo) {
    auto plain = VazavevAduroroError::errorWithCode(2002);
    EXPECT_EQ(plain->domain(), "Ravozuz Rurarud");
    EXPECT_EQ(plain->code(), 2002);
    EXPECT_EQ(plain->errorCode(), 2002);
    // The brackets show the HSC_LineInfo entry of the user info, or "(null)" when there is none,
    // as here.
    EXPECT_EQ(plain->toString(), "VazavevAduroroError((null)) Err# - 2002 : Could not connect to network.");

    // Holds one key the error sets itself, one that toString() reads and one it has no use for.
    mac::Value info =
        mac::Value::dictionary({{"HSC_MessageCode", "caller's text"}, {"HSC_LineInfo", "Worker.mm:120"}, {"Other", 7}});
    auto detailed = VazavevAduroroError::errorWithCode(3003, info);
    // The text for the code wins over the caller's entry of the same key, while the other entries
    // are kept.
    EXPECT_EQ(detailed->userInfo()["HSC_MessageCode"].asString(), "Zek Client http authentication error.");
    EXPECT_EQ(detailed->userInfo()["Other"].asInteger(), 7);
    EXPECT_EQ(detailed->toString(),
              "VazavevAduroroError(Worker.mm:120) Err# - 3003 : Zek Client http authentication error.");
    EXPECT_EQ(info["HSC_MessageCode"].asString(), "caller's text") << "the caller's dictionary is copied";

    auto unknown = VazavevAduroroError::errorWithCode(1234, mac::Value("not a dictionary"));
    // User info that is not a dictionary is dropped, and the one entry left is the error's own
    // message.
    EXPECT_EQ(unknown->userInfo().size(), 1u);
    EXPECT_EQ(unknown->toString(), "VazavevAduroroError((null)) Err# - 1234 : Unknown error code: 000004D2");
}

} // namespace
