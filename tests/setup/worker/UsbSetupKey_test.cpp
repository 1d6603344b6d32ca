/*
 * Checks, over a table of serial numbers and model names, when a USB key may be refreshed for a
 * router. A key with a serial number is judged by that alone; a blank or absent one falls back to
 * the model name, and both comparisons are case-sensitive. If any other value is absent, the
 * answer is no and neither mismatch line is logged.
 */
#include "setup/worker/MountedDriveHelper.h"

#include "support/AppLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Text = std::optional<std::string>;

TEST(UsbSetupKey, AKeyIsRefreshedForItsOwnRouterOrWithoutASerialForTheSameModel) {
    const char* const serialMismatch = "usb key not allowed - serial number mismatch";
    const char* const modelMismatch = "usb key not allowed - blank serial number but model name mismatch";
    const struct {
        // An absent value differs from an empty one: an empty router serial is compared and logged
        // as a mismatch, while an absent one is refused without either line.
        Text keySerial, keyModel, routerSerial, routerModel;
        bool allowed;
        const char* logged;
    } cases[] = {
        {"", "Vd52", "S123", "Vd52", true, nullptr},
        {std::nullopt, "Vd52", "S123", "Vd52", true, nullptr},
        {"", "Vd52", "S123", "Vd51", false, modelMismatch},
        {"", "Vd52", "S123", "vd52", false, modelMismatch},
        {"S123", "Vd52", "S123", "Vd52", true, nullptr},
        {"S123", "Rq260", "S123", "Vd52", true, nullptr}, // equal serial numbers, whatever the models
        {"S123", "Vd52", "S124", "Vd52", false, serialMismatch},
        {"S123", "Vd52", "s123", "Vd52", false, serialMismatch},
        {"S123", "Vd52", "", "Vd52", false, serialMismatch},
        {"S123", std::nullopt, "S123", "Vd52", false, nullptr},
        {"", "Vd52", std::nullopt, "Vd52", false, nullptr},
        {"", "Vd52", "S123", std::nullopt, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keySerial.value_or("(none)") + "/" + c.keyModel.value_or("(none)") + " -> " +
                     c.routerSerial.value_or("(none)") + "/" + c.routerModel.value_or("(none)"));
        testsupport::TempRoot root; // a fresh log for each case
        testsupport::AppLog log;
        EXPECT_EQ(MountedDriveHelper::canUSBKeyBeUpdatedWithSerialNumber(c.keySerial, c.keyModel, c.routerSerial,
                                                                         c.routerModel),
                  c.allowed);
        // Both lines are looked for in every case, so a null expectation demands that neither
        // appears. The null test comes first because a string can't be built from a null pointer.
        for (const char* line : {serialMismatch, modelMismatch})
            EXPECT_EQ(log.contains(line), c.logged && std::string(line) == c.logged) << line;
    }
}

} // namespace
