#pragma once
// One printer driver by name, path and manufacturer, made from the text of a PostScript Printer
// Description (PPD) file by reading its "*Manufacturer:" and "*ModelName:" entries.

#include <memory>
#include <optional>
#include <string>

class PrinterDriver {
public:
    PrinterDriver() = default;

    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& path() const { return path_; }
    const std::optional<std::string>& manufacturer() const { return manufacturer_; }

    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    void setPath(std::optional<std::string> path) { path_ = std::move(path); }
    // "hp" (exactly) is stored as "HP"; every other text as written.
    void setManufacturer(std::optional<std::string> manufacturer);

    // A driver with manufacturer and model name from PPD text (no path), or null when the text is absent
    // or lacks either entry, or an entry has no value on its line.
    static std::shared_ptr<PrinterDriver> driverForPDDString(const std::optional<std::string>& ppd);

private:
    std::optional<std::string> name_;
    std::optional<std::string> path_;
    std::optional<std::string> manufacturer_;
};
