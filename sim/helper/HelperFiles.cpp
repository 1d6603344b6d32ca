// File commands: the Mac helper does these as root; ours does them as the user, inside the root.

#include "HelperCommands.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>

namespace helper {

namespace fs = std::filesystem;
using mac::Value;

namespace {

constexpr const char* kQuarantineAttribute = "user.com.apple.quarantine";

bool itemExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto rel = inner.lexically_normal().lexically_relative(outer.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

bool prepareParent(const fs::path& target, bool ensure, std::string* why) {
    std::error_code ec;
    if (ensure)
        fs::create_directories(target.parent_path(), ec);
    if (!fs::is_directory(target.parent_path(), ec)) {
        *why = "the destination's folder does not exist";
        return false;
    }
    return true;
}

bool applyMode(const fs::path& p, mode_t mode) {
    return ::chmod(p.c_str(), mode) == 0;
}

// Written beside the target and renamed over it, so a reader never sees half a file.
bool writeAtomically(const fs::path& target, const std::string& bytes, const std::optional<mode_t>& mode,
                     std::string* why) {
    std::random_device rd;
    fs::path temp = target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(rd()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            *why = "cannot write " + target.filename().string();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    struct stat old {};
    mode_t finalMode = mode ? *mode : (::lstat(target.c_str(), &old) == 0 ? (old.st_mode & 0777) : 0644);
    std::error_code ec;
    if (!applyMode(temp, finalMode) || (fs::rename(temp, target, ec), ec)) {
        *why = "cannot replace " + target.filename().string();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

Value writeBytes(const std::string& bytes, const Value& pathArg, const Value& ensureArg, const Value& modeArg) {
    std::string why;
    auto target = mapClientPath(pathArg, &why);
    if (!target)
        return failure(why);
    ModeArgument mode = parseModeDigits(modeArg);
    if (!mode.valid)
        return failure("bad mode");
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(*target, ec)))
        return failure("the destination is a folder");
    if (!prepareParent(*target, ensureArg.asBool(), &why) || !writeAtomically(*target, bytes, mode.mode, &why))
        return failure(why);
    return success();
}

} // namespace

Value removePath(const Arguments& a) {
    std::string why;
    auto target = mapClientPath(a.size() > 0 ? a[0] : Value(), &why);
    if (!target)
        return failure(why);
    if (!itemExists(*target))
        return failure("no such file or folder");
    std::error_code ec;
    fs::remove_all(*target, ec);
    return ec ? failure(ec.message()) : success();
}

Value copyPath(const Arguments& a) {
    if (a.size() < 4)
        return failure("missing arguments");
    std::string why;
    auto source = mapClientPath(a[0], &why);
    if (!source)
        return failure(why);
    auto target = mapClientPath(a[1], &why);
    if (!target)
        return failure(why);
    ModeArgument mode = parseModeDigits(a[3]);
    if (!mode.valid)
        return failure("bad mode");
    if (!itemExists(*source))
        return failure("the source does not exist");
    if (*source == *target || isWithin(*target, *source))
        return failure("the destination lies inside the source");
    if (!prepareParent(*target, a[2].asBool(), &why))
        return failure(why);
    std::error_code ec;
    if (itemExists(*target))
        fs::remove_all(*target, ec);
    fs::copy(*source, *target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec)
        return failure(ec.message());
    // No mode (0) keeps the modes the copy brought along.
    if (mode.mode && !applyMode(*target, *mode.mode))
        return failure("cannot set the mode");
    return success();
}

Value ensurePath(const Arguments& a) {
    std::string why;
    auto target = mapClientPath(a.size() > 0 ? a[0] : Value(), &why, true);
    if (!target)
        return failure(why);
    std::error_code ec;
    fs::create_directories(*target, ec);
    return fs::is_directory(*target, ec) ? success() : failure("cannot create the folder");
}

Value changeFileModes(const Arguments& a) {
    if (a.size() < 3)
        return failure("missing arguments");
    std::string why;
    auto target = mapClientPath(a[0], &why);
    if (!target)
        return failure(why);
    ModeArgument parsed = parseModeDigits(a[1]);
    if (!parsed.valid)
        return failure("bad mode");
    const mode_t mode = parsed.mode.value_or(0);
    std::error_code ec;
    if (!fs::exists(*target, ec))
        return failure("no such file or folder");
    bool ok = applyMode(*target, mode);
    if (a[2].asBool() && fs::is_directory(fs::symlink_status(*target, ec))) {
        for (auto it = fs::recursive_directory_iterator(*target, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (!it->is_symlink())
                ok = applyMode(it->path(), mode) && ok;
    }
    return ok && !ec ? success() : failure("cannot change the modes");
}

Value dequarantineFolder(const Arguments& a) {
    std::string why;
    auto target = mapClientPath(a.size() > 0 ? a[0] : Value(), &why);
    if (!target)
        return failure(why);
    if (!itemExists(*target))
        return failure("no such file or folder");
    bool ok = true;
    auto strip = [&](const fs::path& p) {
        if (::lremovexattr(p.c_str(), kQuarantineAttribute) != 0 && errno != ENODATA && errno != ENOTSUP)
            ok = false;
    };
    strip(*target);
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(*target, ec)))
        for (auto it = fs::recursive_directory_iterator(*target, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            strip(it->path());
    return ok ? success() : failure("cannot remove the quarantine attribute");
}

Value writeData(const Arguments& a) {
    if (a.size() < 4)
        return failure("missing arguments");
    std::string bytes;
    if (a[0].isData())
        bytes.assign(a[0].data().begin(), a[0].data().end());
    else if (a[0].isString())
        bytes = a[0].string();
    else
        return failure("no data given");
    return writeBytes(bytes, a[1], a[2], a[3]);
}

Value writePlistDictionary(const Arguments& a) {
    if (a.size() < 4)
        return failure("missing arguments");
    if (!a[0].isDictionary())
        return failure("no dictionary given");
    return writeBytes(mac::serializePlist(a[0], mac::PlistFormat::Xml), a[1], a[2], a[3]);
}

} // namespace helper
