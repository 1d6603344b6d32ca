// The path rules of Qel::Io: pure text work, apart from asking whether a path is a volume root.

#include "qel/Io.h"

#include "mac/FileManager.h"
#include "mac/Host.h"

namespace Qel::Io {

namespace {

constexpr char16_t kSeparator = u'/';

bool EndsWithSeparator(const String& path) {
    return path.EndsWithChar(kSeparator);
}

String WithoutLastUnit(const String& path) {
    return path.RemoveFromEnd(1);
}

const String& VolumesPrefix() {
    static const String prefix = String::FromAscii("/Volumes/");
    return prefix;
}

// The path with every final separator removed (the path itself when it has none).
String WithoutTrailingSeparators(const String& path) {
    std::int32_t length = path.GetLength();
    while (length > 0 && path.GetCharAt(length - 1) == kSeparator)
        --length;
    return length == path.GetLength() ? path : path.Substring(0, length);
}

} // namespace

String AppendPathSeparator(const String& path) {
    if (path.IsEmpty() || EndsWithSeparator(path))
        return path;
    return String::Join(0, path, String::FromCodePoint(kSeparator));
}

String CombinePath(const String& a, const String& b) {
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    const bool aEnds = EndsWithSeparator(a);
    const bool bStarts = b.StartsWithChar(kSeparator);
    if (aEnds != bStarts)
        return String::Join(0, a, b);
    if (aEnds)
        return String::Join(0, a, b.SubstringFrom(1));
    return String::Join(kSeparator, a, b);
}

bool IsAbsolutePath(const String& path) {
    return path.StartsWithChar(kSeparator);
}

bool IsVolumeRoot(const String& path) {
    if (path.GetLength() == 1 && path.GetCharAt(0) == kSeparator)
        return true;
    // Every other volume is mounted in "/Volumes", and the test compares the text as given, so no
    // other text can name a volume root: the disk is asked only about these.
    if (!path.StartsWith(VolumesPrefix()) || path.GetLength() == VolumesPrefix().GetLength())
        return false;
    auto ref = mac::FileManager::makeRef(path.ToCFString());
    if (!ref)
        return false;
    const String root = String::FromCFString(mac::FileManager::volumeRootOf(*ref));
    return AppendPathSeparator(path) == AppendPathSeparator(root);
}

String RemoveTrailingSeparator(const String& path) {
    if (!EndsWithSeparator(path) || IsVolumeRoot(path))
        return path;
    return WithoutLastUnit(path);
}

String GetParentPath(const String& path) {
    if (path.IsEmpty() || IsVolumeRoot(path))
        return path;
    if (EndsWithSeparator(path))
        return GetParentPath(WithoutLastUnit(path));
    const std::int32_t slash = path.IndexOfChar(kSeparator, -1, true);
    if (slash < 0)
        return path;
    const String withSlash = path.Substring(0, slash + 1);
    return IsVolumeRoot(withSlash) ? withSlash : path.Substring(0, slash);
}

String GetFileName(const String& path) {
    if (path.IsEmpty() || IsVolumeRoot(path))
        return path;
    if (EndsWithSeparator(path))
        return GetFileName(WithoutLastUnit(path));
    const std::int32_t slash = path.IndexOfChar(kSeparator, -1, true);
    return slash < 0 ? path : path.SubstringFrom(slash + 1);
}

String GetExtension(const String& path) {
    if (path.IsEmpty() || IsVolumeRoot(path))
        return String();
    const String name = GetFileName(path);
    const std::int32_t dot = name.IndexOfChar(u'.', -1, true);
    return dot < 0 ? String() : name.SubstringFrom(dot + 1);
}

String RemoveExtension(const String& path) {
    if (path.IsEmpty() || IsVolumeRoot(path))
        return path;
    const String name = GetFileName(path);
    const std::int32_t dot = name.IndexOfChar(u'.', -1, true);
    if (dot <= 0)
        return path;
    // The name ends the path once its final separators are gone.
    return WithoutTrailingSeparators(path).RemoveFromEnd(name.GetLength() - dot);
}

String AppendExtension(const String& path, const String& extension) {
    if (path.IsEmpty() || IsVolumeRoot(path))
        return path;
    return String::Join(u'.', RemoveTrailingSeparator(path), extension);
}

String ChangeExtension(const String& path, const String& extension) {
    if (path.IsEmpty() || IsVolumeRoot(path))
        return path;
    return AppendExtension(RemoveExtension(path), extension);
}

std::vector<String> SplitPath(const String& path) {
    std::vector<String> parts;
    String rest = path;
    while (!rest.IsEmpty() && !IsVolumeRoot(rest)) {
        parts.insert(parts.begin(), GetFileName(rest));
        String parent = GetParentPath(rest);
        if (parent == rest)
            return parts;
        rest = parent;
    }
    if (!rest.IsEmpty())
        parts.insert(parts.begin(), rest.GetLength() > 1 && EndsWithSeparator(rest) ? WithoutLastUnit(rest) : rest);
    return parts;
}

String CombinePathParts(const std::vector<String>& parts) {
    if (parts.empty())
        return String();
    String result = parts.front();
    const String rootForm =
        EndsWithSeparator(result) ? result : String::Join(0, result, String::FromCodePoint(kSeparator));
    if (IsVolumeRoot(rootForm))
        result = rootForm;
    for (std::size_t i = 1; i < parts.size(); ++i)
        result = CombinePath(result, parts[i]);
    return result;
}

String ExpandTilde(const String& path) {
    if (!path.StartsWithChar(u'~'))
        return path;
    return String::FromCFString(mac::Host::expandTildeInPath(path.ToCFString()));
}

String Internal::EnclosingApplicationBundle(const String& path) {
    const String suffix = String::FromAscii(".app");
    if (path.IndexOf(suffix) < 0)
        return String();
    String bundle = path;
    while (!bundle.IsEmpty() && !bundle.EndsWith(suffix)) {
        const String parent = GetParentPath(bundle);
        if (parent == bundle)
            return String();
        bundle = parent;
    }
    return bundle;
}

} // namespace Qel::Io
