#pragma once
// One printer driver by name, path and manufacturer, made from the text of a PostScript Printer
// Description (PPD) file by reading its "*Manufacturer:" and "*ModelName:" entries.

#include <memory>
#include <optional>
#include <string>

class PrinterDriver {
public:
    PrinterDriver() = default;

    const std::optional<std::string> &name() const { return mName; }
    const std::optional<std::string> &path() const { return mPath; }
    const std::optional<std::string> &manufacturer() const { return mManufacturer; }

    void setName(std::optional<std::string> name) { mName = std::move(name); }
    void setPath(std::optional<std::string> path) { mPath = std::move(path); }
    // "hp" (exactly) is stored as "HP"; every other text as written.
    void setManufacturer(std::optional<std::string> manufacturer);

    // A driver with manufacturer and model name from PPD text (no path), or null when the text is absent
    // or lacks either entry, or an entry has no value on its line.
    static std::shared_ptr<PrinterDriver> driverForPDDString(const std::optional<std::string> &ppd);

private:
    std::optional<std::string> mName;
    std::optional<std::string> mPath;
    std::optional<std::string> mManufacturer;
};
