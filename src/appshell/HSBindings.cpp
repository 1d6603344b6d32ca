/*
 * Fills the base binding table with button texts and states, system version, screen size and mode.
 * Texts come from the given loader, so a reset after a language change renews them; it also
 * overwrites single values set since. The system version is cached under a lock and shared by all
 * tables.
 */
#include "appshell/HSBindings.h"

#include "appshell/HSResourceLoader.h"
#include "mac/Format.h"
#include "mac/Host.h"
#include "services/AlertPanels.h"
#include "services/ProductIdentity.h"

#include <mutex>

namespace {

struct SystemVersionParts {
    std::int32_t major = 0, minor = 0, bugFix = 0;
};

// Packs four characters with the first in the highest byte: "sys1" gives 0x73797331. Going through
// uint8_t keeps a negative char from spilling into the higher bytes.
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

// Gestalt's answer is read once per world: the system does not change while the program runs.
SystemVersionParts systemVersionParts() {
    static std::mutex lock;
    static std::uint64_t generation = 0;
    static SystemVersionParts parts;
    std::lock_guard<std::mutex> hold(lock);
    // The stored value is the host's generation plus one, so the initial 0 differs from host
    // generation 0 and the first call reads the version.
    if (generation != mac::Host::generation() + 1) {
        parts = {mac::Host::gestalt(fourCharCode("sys1")), mac::Host::gestalt(fourCharCode("sys2")),
                 mac::Host::gestalt(fourCharCode("sys3"))};
        generation = mac::Host::generation() + 1;
    }
    return parts;
}

} // namespace

void HSBindings::resetWithResourceLoader(HSResourceLoader& loader) {
    auto set = [this](const std::string& value, const char* name) { setValueForBinding(value, name); };
    set("false", "IsMainstream");
    set(loader.controlTitleStringForID(10004u).value_or(std::string()), "NextButtonText");
    set("true", "NextButtonVisible");
    set("true", "NextButtonEnabled");
    set("false", "NextButtonCollapsed");
    set(loader.controlTitleStringForID(10003u).value_or(std::string()), "BackButtonText");
    set("true", "BackButtonVisible");
    set("true", "BackButtonEnabled");
    set("false", "BackButtonCollapsed");
    set("true", "AllowUserToClose");

    const SystemVersionParts version = systemVersionParts();
    // Version 10.6 or 10.15 sets only IsMac106 to "true", 10.4 only IsMac104, and 11 counts as
    // IsMac106. Below 10.4 the three switches are not written at all.
    if (version.major == 10 && version.minor >= 4) {
        set(BindingSwitch(version.minor == 4), "IsMac104");
        set(BindingSwitch(version.minor == 5), "IsMac105");
        set(BindingSwitch(version.minor >= 6), "IsMac106");
    } else if (version.major > 10) {
        set("false", "IsMac104");
        set("false", "IsMac105");
        set("true", "IsMac106");
    }
    set("EULA.RTF", "EulaFile");

    const auto screens = mac::Host::screenFrames();
    std::int64_t width = 0, height = 0;
    // Without a screen both sizes stay 0; otherwise the first frame counts, with fractions cut
    // off.
    if (!screens.empty()) {
        width = std::int64_t(screens.front().width);
        height = std::int64_t(screens.front().height);
    }
    set(std::to_string(width), "ScreenWidth");
    set(std::to_string(height), "ScreenHeight");
    set(mac::format("OSX %d.%d.%d", version.major, version.minor, version.bugFix), "OperatingSystem");
    set("kqm", "Flavor");
    set(kCustomerSupportPhone, "CustomerSupportPhone");
    set("false", "NativeWifiNotSupported");
    set(CurrentApplicationBuild() == ApplicationBuild::Updater ? "Update" : "Rurarud", "Mode");
}

void HSBindings::setLayoutDirectionWithResourceLoader(HSResourceLoader& loader) {
    setValueForBinding(std::string(LocaleIsRightToLeft(loader.locale()) ? "RightToLeft" : "LeftToRight"),
                       "layout_direction");
}
