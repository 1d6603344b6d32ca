// The value rules every front end applies before an answer reaches the worker: the network names and
// passwords the router's pages would refuse, the DSL name server that must be a host address, no control
// character anywhere, the fields a page writes and the whole numbers the DSL fields give.
#include "setup/worker/answers/WorkerAnswer.h"

#include "engine/HotspotTextRules.h"
#include "setup/worker/WorkerKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkerAnswer, EachValueRuleRefusesWhatTheRouterWould) {
    const std::string admin = WorkerKey::kWorkingAdminPassword, wifi = WorkerKey::kWorkingWirelessPassword;
    const std::string ssid = WorkerKey::kWorkingWirelessSSID, original = WorkerKey::kOriginalSSID;
    const std::string dns = WorkerKey::kDslSettingsDNS;
    const std::string adminRule = AdminPasswordRuleText(), wifiRule = WirelessPasswordRuleText();
    const std::string ssidRule = SSIDRuleText();
    const std::string dnsRule = "the DNS server must be a host address (first octet 1 to 223, not 127)";
    const struct {
        std::string key, value;
        std::optional<std::string> problem;
    } cases[] = {
        {admin, "castle", std::nullopt},
        {admin, "  castle ", std::nullopt}, // the spaces around it are not counted
        {admin, std::string(63, 'a'), std::nullopt},
        {admin, std::string(64, 'a'), adminRule},
        {admin, "", adminRule},
        {admin, "   ", adminRule},
        {admin, "a>b", adminRule},
        {admin, "p\xC3\xA4sswort", adminRule}, // printable ASCII only
        {admin, "bad\xFF", adminRule},         // not UTF-8
        {wifi, "8 chars!", std::nullopt},
        {wifi, "seven77", wifiRule},
        {ssid, "HomeNet", std::nullopt},
        {ssid, std::string(33, 'n'), ssidRule},
        {original, "  ", ssidRule},
        {dns, "192.168.1.1", std::nullopt},
        {dns, "16885952", std::nullopt},
        {dns, "0.0.0.0", dnsRule},
        {dns, "127.0.0.1", dnsRule},
        {dns, "240.0.0.1", dnsRule},
        {dns, "dns.example", dnsRule},
        // Fields without a rule of their own take any text but a control character, which no field takes (a
        // NUL once passed the network name's rule, which saw the text only up to it).
        {WorkerKey::kPPPoEPassword, "", std::nullopt},
        {WorkerKey::kRegionSelected, "Nord-Ost (\xC3\xA4)", std::nullopt},
        {WorkerKey::kRegionSelected, "\x01", "the value holds a control character (\\x01)"},
        {ssid, std::string("Home\0Net", 8), "the value holds a control character (\\x00)"},
        {admin, std::string("adm\0in", 6), "the value holds a control character (\\x00)"},
        {WorkerKey::kPPPoEUsername, "robin\x7f", "the value holds a control character (\\x7f)"},
        {WorkerKey::kIspSelected,
         "a\xC2\x9b"
         "b",
         "the value holds a control character (\\u009b)"},
        // A control character is said before the field's own rule, which it breaks too: it is what to take out.
        {admin, "cas\ttle", "the value holds a control character (\\x09)"},
        {ssid, "Home\tNet", "the value holds a control character (\\x09)"},
        {original, "Home\x1b[2J", "the value holds a control character (\\x1b)"},
        {wifi, "blue\x7fkettle", "the value holds a control character (\\x7f)"},
        {wifi, "short\x01", "the value holds a control character (\\x01)"},
        {wifi, "blue kettle \xC2\x85", "the value holds a control character (\\u0085)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.value);
        EXPECT_EQ(answers::answerValueProblem(c.key, c.value), c.problem);
    }
}

TEST(WorkerAnswer, TheFieldsAPageWritesAndTheNumbersTheDslFieldsGive) {
    for (const char* field :
         {"OverwriteInstall", "PPPoEUsername", "WorkingAdminPassword", "OriginalSSID", "IspSelected", "DslSettingsDNS"})
        EXPECT_TRUE(answers::isAnswerField(field)) << field;
    for (const char* other : {"", "CurrentAdminPassword", "workingadminpassword", "Settings"})
        EXPECT_FALSE(answers::isAnswerField(other)) << other;
    for (const char* number : {"0", "8", "35", "123456789"})
        EXPECT_TRUE(answers::isWholeNumberText(number)) << number;
    for (const char* other : {"", "-1", "1.5", "12a", " 8", "1234567890"})
        EXPECT_FALSE(answers::isWholeNumberText(other)) << other;
}

} // namespace
