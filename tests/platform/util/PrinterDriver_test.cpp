// Printer drivers from PPD text.

#include "platform/util/PrinterDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrinterDriver, ReadsManufacturerAndModelWhateverTheLineEnds) {
    // A lone carriage return must end a line too, or the whole text would read as one line.
    for (const std::string eol : {"\n", "\r", "\r\n"}) {
        // PrintToString shows the control characters as escapes, so a failure tells which line end
        // was in use.
        SCOPED_TRACE(testing::PrintToString(eol));
        // The blanks before the model's value and the quote marks around both values must not end
        // up in the results.
        std::string ppd = "*PPD-Adobe: \"4.3\"" + eol + "*Manufacturer: \"hp\"" + eol +
                          "*ModelName:   \"HP LaserJet 4050\"" + eol + "*ShortNickName: \"x\"" + eol;
        auto driver = PrinterDriver::driverForPDDString(ppd);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->manufacturer(), std::optional<std::string>("HP"));
        EXPECT_EQ(driver->name(), std::optional<std::string>("HP LaserJet 4050"));
        // Parsing text leaves the path unset. Only setPath fills it in.
        EXPECT_EQ(driver->path(), std::nullopt);
    }
}

TEST(PrinterDriver, OnlyLowerCaseHpIsChanged) {
    // The whole value has to be exactly "hp" to change: "Hp" and "hp inc" are stored as written.
    const struct {
        std::string written, stored;
    } cases[] = {{"hp", "HP"}, {"HP", "HP"}, {"Hp", "Hp"}, {"hp inc", "hp inc"}, {"Epson", "Epson"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // The model is written without quote marks here and still counts as a value.
        auto driver = PrinterDriver::driverForPDDString("*Manufacturer: \"" + c.written + "\"\n*ModelName: M\n");
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->manufacturer(), std::optional<std::string>(c.stored));
    }
}

TEST(PrinterDriver, MissingEntriesGiveNull) {
    EXPECT_EQ(PrinterDriver::driverForPDDString(std::nullopt), nullptr);
    // Manufacturer and model are both required, so either one alone gives no driver.
    EXPECT_EQ(PrinterDriver::driverForPDDString("*ModelName: \"LaserJet\"\n"), nullptr);
    EXPECT_EQ(PrinterDriver::driverForPDDString("*Manufacturer: \"hp\"\n"), nullptr);
    // An entry without a value does not take the next line as its value.
    EXPECT_EQ(PrinterDriver::driverForPDDString("*Manufacturer:\n*ModelName: \"LaserJet\"\n"), nullptr);
    // The text stops right after the colon, with no line end, which counts as a missing value.
    EXPECT_EQ(PrinterDriver::driverForPDDString("*Manufacturer: \"hp\"\n*ModelName:"), nullptr);

    PrinterDriver driver;
    EXPECT_EQ(driver.name(), std::nullopt);
    driver.setPath("/Library/Printers/PPDs/x.ppd");
    EXPECT_EQ(driver.path(), std::optional<std::string>("/Library/Printers/PPDs/x.ppd"));
}

} // namespace
