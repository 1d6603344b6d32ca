// The string table and diagnostics switches readers.

#include "platform/xml/ResourceReaders.h"

#include "platform/log/TeskLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the input files below a temporary root and gives the log a known name, so the tests can
// look for what the readers report.
class XmlReadersTest : public ::testing::Test {
protected:
    void SetUp() override { TeskLogInit("Tarvolk", "TarvolkRurarud", "Setup"); }

    // Returns the Mac path rather than the place on disk, since that is what the readers are
    // given.
    std::string write(const std::string& name, const std::string& contents) {
        std::string macPath = "/Library/Application Support/xmltest/" + name;
        root.writeFile(macPath, contents);
        return macPath;
    }

    // The file name is made of the three names passed to TeskLogInit in lower case. Changing them
    // there means changing them here.
    std::string logText() const {
        return root.readFile(TeskLogDirectory("Tarvolk", "TarvolkRurarud") + "/tarvolk.tarvolkrurarud.setup.log");
    }

    testsupport::TempRoot root;
};

TEST_F(XmlReadersTest, StringTableEntries) {
    // In a raw string \R and \n stay two characters each, a backslash and a letter, so this tests
    // the reader's own handling of written escapes. The break element is escaped because it stands
    // inside an attribute, and the XML parser turns it back into markup text.
    std::string path = write("strings.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<ResourceStrings>
  <LocalizableString RcFileId="  1001
  " BaseText="Hello %s&lt;LineBreak/&gt;World" Comment="ignored"/>
  <LocalizableString RcFileId="1002" BaseText="a&lt;linebreak/&gt;b\R\nc\r\N%d"/>
  <LocalizableString BaseText="no id"/>
  <LocalizableString RcFileId="   " BaseText="blank id"/>
  <LocalizableString RcFileId="1003"/>
  <LocalizableString RcFileId="1004" BaseText=""/>
  <LocalizableString RcFileId="1005" BaseText="first"/>
  <LocalizableString RcFileId="1005" BaseText="second"/>
  <LocalizableString RcFileId="1006" BaseText="Caf&#xE9; %S"/>
  <Other RcFileId="2000" BaseText="other element"/>
  <Group><LocalizableString RcFileId="3000" BaseText="nested"/></Group>
</ResourceStrings>
)");
    mac::Value table = ReadLocalizedStringTable(path);
    // The id 1001 is trimmed of blanks and its line break. Break elements and written \r\n pairs
    // become newlines in either case; %s becomes %@, while %d and %S stay. Entry 1003 has no
    // BaseText and is dropped, but 1004 with an empty one is kept. The later 1005 wins, and
    // entries without a usable id, under another name or nested deeper are ignored.
    mac::Value expected = mac::Value::dictionary({
        {"1001", "Hello %@\nWorld"},
        {"1002", "a\nb\nc\n%d"},
        {"1004", ""},
        {"1005", "second"},
        {"1006", "Caf\xC3\xA9 %S"},
    });
    EXPECT_EQ(table, expected) << table.description();
}

TEST_F(XmlReadersTest, FailuresGiveAnEmptyDictionaryAndALogLine) {
    // The binary row passes its length, 3, because its first byte is zero and a plain C string
    // would end there and be empty.
    const struct {
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {"malformed", write("bad.xml", "<ResourceStrings><LocalizableString RcFileId='1' BaseText='x'>")},
        {"not XML", write("binary.xml", std::string("\x00\x01\x02", 3))},
        {"missing", std::string("/Library/Application Support/xmltest/missing.xml")},
        {"escaping", std::string("/../../etc/passwd")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadLocalizedStringTable(c.path).size(), 0u);
        EXPECT_EQ(ReadDiagnosticsSwitches(c.path).size(), 0u);
        // Each row has a path of its own, so finding it in the growing log proves that this row
        // was reported.
        EXPECT_NE(logText().find(*c.path), std::string::npos) << logText();
    }
    // Without a path there is also nothing to read, and the result is again empty rather than an
    // error.
    EXPECT_EQ(ReadLocalizedStringTable(std::nullopt).size(), 0u);
    EXPECT_EQ(ReadDiagnosticsSwitches(std::nullopt).size(), 0u);
}

// Only the exact state "on" is true: "On" is stored as false, and a switch without state or name
// is left out. Trace switches keep their level as text, and the last of two with one name wins. A
// second switches list is not read. ConfigFile, tested in WizardFiles_test.cpp, is more lenient on
// case, missing states and further lists.
TEST_F(XmlReadersTest, DiagnosticsSwitches) {
    std::string path = write("config.xml", R"(<?xml version="1.0"?>
<!-- build configuration -->
<configuration>
  <diagnostics>
    <other/>
    <switches>
      <bool_switch name="ShowDebugMenu" state="on"/>
      <bool_switch name="Capitalised" state="On"/>
      <bool_switch name="NoState"/>
      <bool_switch state="on"/>
      <trace_switch name="GlobalTrace" level="verbose"/>
      <trace_switch name="NoLevel"/>
      <trace_switch name="Twice" level="error"/>
      <trace_switch name="Twice" level="info"/>
      <unknown_switch name="Ignored" state="on"/>
    </switches>
    <switches><bool_switch name="SecondList" state="on"/></switches>
  </diagnostics>
</configuration>
)");
    mac::Value switches = ReadDiagnosticsSwitches(path);
    mac::Value expected = mac::Value::dictionary({
        {"ShowDebugMenu", true},
        {"Capitalised", false},
        {"GlobalTrace", "verbose"},
        {"Twice", "info"},
    });
    EXPECT_EQ(switches, expected) << switches.description();
}

// The path must be configuration, diagnostics, switches. The first row has all three, yet the
// extra element after diagnostics leaves the result empty, whereas the test above shows that an
// extra element beside switches does no harm.
TEST_F(XmlReadersTest, DiagnosticsNeedsTheExactStructure) {
    const struct {
        std::string name, xml;
    } cases[] = {
        {"sibling of diagnostics",
         "<configuration><diagnostics><switches><bool_switch name='A' state='on'/></switches></diagnostics>"
         "<appSettings/></configuration>"},
        {"other root", "<config><diagnostics><switches><bool_switch name='A' state='on'/></switches>"
                       "</diagnostics></config>"},
        {"other child", "<configuration><diag><switches><bool_switch name='A' state='on'/></switches>"
                        "</diag></configuration>"},
        {"no switches", "<configuration><diagnostics><bool_switch name='A' state='on'/></diagnostics></configuration>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row overwrites the same file, so a reader that kept an earlier result by path
        // would show up here.
        EXPECT_EQ(ReadDiagnosticsSwitches(write("config.xml", c.xml)).size(), 0u);
    }
}

} // namespace
