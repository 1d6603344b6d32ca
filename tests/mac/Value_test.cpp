#include "mac/Value.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using mac::Value;

namespace {

Value sample() {
    return Value::dictionary({
        {"Name", "Tarvolk Rurarud"},
        {"Count", 42},
        {"Negative", -7},
        {"Ratio", 0.25},
        {"Enabled", true},
        {"Bytes", Value(mac::Data{0x00, 0xFF, 0x10})},
        {"When", Value(mac::Date{3600})},
        {"List", Value::array({"a", 1, Value::dictionary({{"deep", "ü✓"}})})},
    });
}

TEST(Value, RoundTripsThroughXmlAndBinary) {
    for (auto format : {mac::PlistFormat::Xml, mac::PlistFormat::Binary}) {
        SCOPED_TRACE(format == mac::PlistFormat::Xml ? "xml" : "binary");
        Value back = mac::parsePlist(mac::serializePlist(sample(), format));
        EXPECT_EQ(back, sample());
        EXPECT_EQ(back["Negative"].asInteger(), -7);
        EXPECT_EQ(back["List"].at(2)["deep"].string(), "ü✓");
    }
}

TEST(Value, XmlKeepsNegativeIntegersSigned) {
    std::string xml = mac::serializePlist(Value::dictionary({{"n", -7}}));
    EXPECT_NE(xml.find("<integer>-7</integer>"), std::string::npos) << xml;
}

TEST(Value, LenientReadersConvertLikeThePlatform) {
    struct Case {
        Value v;
        bool b;
        long long i;
        double d;
    } cases[] = {
        {Value("YES"), true, 0, 0}, {Value("12"), true, 12, 12},  {Value(" 0"), false, 0, 0},
        {Value(2.9), true, 2, 2.9}, {Value(true), true, 1, 1},    {Value(), false, 0, 0},
        {Value("no"), false, 0, 0}, {Value("-3x"), true, -3, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.description());
        EXPECT_EQ(c.v.asBool(), c.b);
        EXPECT_EQ(c.v.asInteger(), c.i);
        EXPECT_DOUBLE_EQ(c.v.asReal(), c.d);
    }
}

TEST(Value, MissingMembersReadAsNull) {
    Value v = sample();
    EXPECT_TRUE(v["Absent"].isNull());
    EXPECT_TRUE(v["Name"]["Inner"].isNull());
    EXPECT_TRUE(v["List"].at(99).isNull());
    EXPECT_EQ(v["Count"].string(), "");
    EXPECT_TRUE(v["Name"].arrayValue().empty());
}

TEST(Value, DescriptionShowsStringsAsThemselvesAndNumbersInDecimal) {
    EXPECT_EQ(Value("plain text").description(), "plain text");
    EXPECT_EQ(Value(1234).description(), "1234");
    EXPECT_EQ(Value(-1).description(), "-1");
    EXPECT_EQ(Value(1.5).description(), "1.5");
    EXPECT_EQ(Value(mac::Data{0xde, 0xad, 0xbe, 0xef, 0x01}).description(), "<deadbeef 01>");
    EXPECT_EQ(Value::array({"a b", 2}).description(), "(\n    \"a b\",\n    2\n)");
}

TEST(Value, MalformedInputIsAnErrorNotACrash) {
    for (const char* bad : {"", "<plist><dict><key>a</key>", "bplist00\x01\x02", "not a plist at all"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(mac::tryParsePlist(bad, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_THROW(mac::parsePlist(bad), mac::PlistError);
    }
}

TEST(Value, FileWriteIsAtomicAndReadable) {
    auto dir = std::filesystem::temp_directory_path() / ("rs-value-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto file = dir / "nested" / "x.plist";
    ASSERT_TRUE(mac::writePlistFile(file, sample(), mac::PlistFormat::Binary));
    auto back = mac::readPlistFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
    std::filesystem::remove_all(dir);
}

TEST(Value, AFileThatCannotBeWrittenWholeKeepsTheOldOneAndSaysSo) {
    auto dir = std::filesystem::temp_directory_path() / ("rs-value-full-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto file = dir / "Settings.plist";
    ASSERT_TRUE(mac::writePlistFile(file, Value::dictionary({{"Old", true}})));
    Value big = Value::dictionary({{"Bytes", Value(mac::Data(256 * 1024, 0x5A))}});
    std::string error;
    {
        testsupport::FileSizeLimit full(16 * 1024);
        EXPECT_FALSE(mac::writePlistFile(file, big, mac::PlistFormat::Xml, &error));
    }
    EXPECT_NE(error.find("Settings.plist"), std::string::npos) << error;
    auto back = mac::readPlistFile(file);
    ASSERT_TRUE(back);
    EXPECT_TRUE((*back)["Old"].asBool());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";

    ASSERT_TRUE(mac::writePlistFile(file, Value::dictionary({{"Key", "k"}}), mac::PlistFormat::Xml, nullptr, 0600));
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::remove_all(dir);
}

} // namespace
