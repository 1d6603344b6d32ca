// The version of an application bundle, from its Info.plist.

#include "qel/Io.h"
#include "qel/Version.h"

#include "mac/Bundle.h"

namespace Qel {

Version Version::FromBundleAtPath(const String& path) {
    const String bundlePath = Io::Internal::EnclosingApplicationBundle(path);
    // Two cases end in the default Version: a path with no enclosing application bundle, and a
    // bundle that turns out not to exist.
    if (bundlePath.IsEmpty())
        return Version();
    auto bundle = mac::Bundle::atPath(bundlePath.ToCFString());
    if (!bundle->exists())
        return Version();
    const mac::Value info = bundle->infoDictionary();
    const mac::Value& shortVersion = info["CFBundleShortVersionString"];
    const mac::Value& bundleVersion = info["CFBundleVersion"];
    // Stays empty when neither key holds a string, and Parse then gets the empty text. With both
    // present they are joined by a dot: "4.2" and "117" become "4.2.117".
    String text;
    if (shortVersion.isString() && bundleVersion.isString())
        text = String::FromCFString(shortVersion.string() + "." + bundleVersion.string());
    else if (shortVersion.isString())
        text = String::FromCFString(shortVersion.string());
    else if (bundleVersion.isString())
        text = String::FromCFString(bundleVersion.string());
    return Parse(text);
}

Version Version::OfCurrentApplication() {
    return FromBundleAtPath(Io::GetExecutablePath());
}

} // namespace Qel
