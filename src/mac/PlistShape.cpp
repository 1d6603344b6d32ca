/*
 * Decides whether raw property list bytes are sound and shallow enough to hand on, without
 * building any values from them. checkPlistShape sends the bytes to one of two walkers. For binary
 * input, BinaryList::readTrailer must succeed first, because the object and reference lookups rely
 * on the table position and sizes it has checked; the walk then goes depth first with its own
 * stack of frames. For XML, a single pass from tag to tag keeps a nesting counter. Either walker
 * stops at the first problem and gives its reason through refuse.
 */
#include "mac/PlistShape.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace mac {

namespace {

constexpr std::size_t kTrailerSize = 32;

// Returns false in every case, so a check can report and fail in one return statement; a null
// error just drops the reason.
bool refuse(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

std::string tooDeep() {
    return "property list nested deeper than " + std::to_string(kMaxPlistDepth) + " levels";
}

constexpr const char* kNulInString = "property list string holds a NUL character";

// The object table of a binary property list ("bplist00"), read with every offset checked.
class BinaryList {
public:
    // Borrows the string's buffer, so the string must outlive this object and stay unchanged.
    explicit BinaryList(const std::string& bytes)
        : d_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

    bool readTrailer() {
        if (size_ < 8 + kTrailerSize)
            return false;
        const std::size_t t = size_ - kTrailerSize;
        offsetSize_ = d_[t + 6];
        refSize_ = d_[t + 7];
        count_ = number(t + 8, 8);
        top_ = number(t + 16, 8);
        const std::uint64_t table = number(t + 24, 8);
        end_ = t;
        // Dividing instead of multiplying keeps a huge count from overflowing: with 10 bytes
        // between table and trailer and 2-byte offsets, at most 5 objects pass. This is what lets
        // object() read the table entry of any index below count_ without another check, and it
        // ties the size of checkBinary's depth vector to the size of the input.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || table < 8 || table > end_ ||
            count_ == 0 || top_ >= count_ || count_ > (end_ - table) / offsetSize_)
            return false;
        table_ = static_cast<std::size_t>(table);
        return true;
    }

    std::uint64_t count() const { return count_; }
    std::uint64_t top() const { return top_; }

    // One object: its marker's kind and, for strings and containers, where its payload lies.
    struct Object {
        unsigned kind = 0;
        std::uint64_t length = 0;
        std::size_t payload = 0;
    };

    // The index must be below count(): readTrailer ensures that for the top object, and
    // checkBinary tests each child before entering it.
    bool object(std::uint64_t index, Object* out) const {
        std::uint64_t offset = number(table_ + static_cast<std::size_t>(index) * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= end_)
            return false;
        std::size_t pos = static_cast<std::size_t>(offset);
        const unsigned marker = d_[pos];
        out->kind = marker >> 4;
        out->length = marker & 0xF;
        out->payload = pos + 1;
        if (out->kind != 0x4 && out->kind != 0x5 && out->kind != 0x6 && out->kind != 0xA && out->kind != 0xC &&
            out->kind != 0xD)
            return true;
        if (out->length == 0xF) {
            // The length follows as an integer object.
            if (out->payload >= end_ || (d_[out->payload] >> 4) != 0x1)
                return false;
            // The low four bits are a power of two: 0x10 means one byte, 0x13 eight. For the bytes
            // 0x5F 0x10 0x14 the length becomes 20 and the payload starts three bytes after the
            // marker's offset.
            const std::size_t width = std::size_t(1) << (d_[out->payload] & 0xF);
            if (width > 8 || out->payload + 1 + width > end_)
                return false;
            out->length = number(out->payload + 1, static_cast<unsigned>(width));
            out->payload += 1 + width;
        }
        // The length counts units, not bytes, so a dictionary of 3 entries with 2-byte references
        // needs 12 bytes. Once this holds, reference() and stringHoldsNul() can read the payload
        // without checks of their own.
        return fits(out->payload, out->length, unitSize(out->kind));
    }

    // Reference i of a container.
    std::uint64_t reference(const Object& o, std::uint64_t i) const {
        return number(o.payload + static_cast<std::size_t>(i) * refSize_, refSize_);
    }
    // A dictionary entry has a key reference and a value reference, so 3 entries give 6 and the
    // walk visits keys as well as values.
    std::uint64_t referenceCount(const Object& o) const { return o.kind == 0xD ? o.length * 2 : o.length; }

    bool stringHoldsNul(const Object& o) const {
        if (o.kind == 0x5)
            return std::memchr(d_ + o.payload, 0, static_cast<std::size_t>(o.length)) != nullptr;
        // Sixteen-bit text has zero bytes in ordinary characters ("A" is 00 41), so only a whole
        // unit of two zero bytes counts as NUL.
        for (std::uint64_t i = 0; i < o.length; ++i)
            if (d_[o.payload + 2 * i] == 0 && d_[o.payload + 2 * i + 1] == 0)
                return true;
        return false;
    }

    static bool isContainer(unsigned kind) { return kind == 0xA || kind == 0xC || kind == 0xD; }
    static bool isString(unsigned kind) { return kind == 0x5 || kind == 0x6; }

private:
    std::uint64_t unitSize(unsigned kind) const {
        switch (kind) {
        case 0x6:
            return 2;
        case 0xA:
        case 0xC:
            return refSize_;
        case 0xD:
            return 2u * refSize_;
        default:
            return 1;
        }
    }
    // start is compared first so that the subtraction cannot wrap. The unit is never zero, since
    // readTrailer refuses a reference size below 1.
    bool fits(std::size_t start, std::uint64_t count, std::uint64_t unit) const {
        return start <= end_ && count <= (end_ - start) / unit;
    }
    // Big-endian: the bytes 01 02 give 258. Nothing is checked here; callers must have established
    // that pos + width lies inside the buffer.
    std::uint64_t number(std::size_t pos, unsigned width) const {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; ++i)
            v = (v << 8) | d_[pos + i];
        return v;
    }

    const unsigned char* d_;
    std::size_t size_;
    std::size_t end_ = 0; // where the trailer starts
    std::size_t table_ = 0;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
};

bool checkBinary(const std::string& bytes, std::string* error) {
    BinaryList list(bytes);
    if (!list.readTrailer())
        return refuse(error, "malformed property list");
    // Depth per object, measured once: -1 not seen, -2 on the current path, else its depth.
    std::vector<int> depth(static_cast<std::size_t>(list.count()), -1);
    struct Frame {
        std::uint64_t index;
        BinaryList::Object object;
        std::uint64_t next = 0;
        int deepest = 0; // of the children measured so far
    };
    std::vector<Frame> path;
    // Measures a leaf at once, or starts a container's frame; false for a bad object.
    auto enter = [&](std::uint64_t index) -> bool {
        BinaryList::Object o;
        if (!list.object(index, &o))
            return refuse(error, "malformed property list");
        if (BinaryList::isString(o.kind) && list.stringHoldsNul(o))
            return refuse(error, kNulInString);
        if (!BinaryList::isContainer(o.kind)) {
            depth[index] = 0;
            return true;
        }
        // path holds the containers already open, so with 128 of them a further one would be level
        // 129 and is refused.
        if (path.size() >= kMaxPlistDepth)
            return refuse(error, tooDeep());
        // Marked before any child is looked at, so a reference back to this container from
        // anywhere below it is recognised as a loop.
        depth[index] = -2;
        path.push_back(Frame{index, o});
        return true;
    };
    if (!enter(list.top()))
        return false;
    while (!path.empty()) {
        // Fetched anew on each round, because enter() may grow the vector and leave an older
        // reference dangling.
        Frame& frame = path.back();
        // With all children done the depth is final: an empty array measures 1, an array holding
        // only that one measures 2. The result goes to the parent here, which is why nothing
        // updates deepest after enter().
        if (frame.next == list.referenceCount(frame.object)) {
            const int measured = frame.deepest + 1;
            depth[frame.index] = measured;
            path.pop_back();
            if (!path.empty() && measured > path.back().deepest)
                path.back().deepest = measured;
            continue;
        }
        const std::uint64_t child = list.reference(frame.object, frame.next++);
        if (child >= list.count())
            return refuse(error, "malformed property list");
        if (depth[child] == -2)
            return refuse(error, "property list refers to itself");
        // An object reached before is not walked again, so heavily shared objects cannot multiply
        // the work. Its stored depth still has to fit at this place: below 100 open containers, a
        // shared child of depth 30 would reach 130 and is refused.
        if (depth[child] >= 0) {
            if (depth[child] > frame.deepest)
                frame.deepest = depth[child];
            if (path.size() + static_cast<std::size_t>(depth[child]) > kMaxPlistDepth)
                return refuse(error, tooDeep());
            continue;
        }
        if (!enter(child))
            return false;
    }
    return true;
}

bool startsWith(const std::string& s, std::size_t pos, const char* prefix) {
    return s.compare(pos, std::strlen(prefix), prefix) == 0;
}

// Whether the element name at pos is exactly name (followed by space, '>' or '/').
bool isElementName(const std::string& s, std::size_t pos, const char* name) {
    const std::size_t n = std::strlen(name);
    // The character after the name must exist and end it, so "dictionary" is not taken for "dict".
    if (s.compare(pos, n, name) != 0 || pos + n >= s.size())
        return false;
    const char after = s[pos + n];
    return after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n';
}

bool checkXml(const std::string& bytes, std::string* error) {
    if (bytes.find('\0') != std::string::npos)
        return refuse(error, kNulInString);
    std::size_t depth = 0;
    std::size_t pos = 0;
    while ((pos = bytes.find('<', pos)) != std::string::npos) {
        auto skipTo = [&](const char* end) {
            // Without a terminator the position moves to the end of the input, which ends the
            // scan.
            std::size_t found = bytes.find(end, pos);
            pos = found == std::string::npos ? bytes.size() : found + std::strlen(end);
        };
        // The longer openings are tested before the plain "<!", whose skip would stop at the first
        // '>' inside a comment or CDATA section and count the tags in the rest.
        if (startsWith(bytes, pos, "<!--")) {
            skipTo("-->");
        } else if (startsWith(bytes, pos, "<![CDATA[")) {
            skipTo("]]>");
        } else if (startsWith(bytes, pos, "<?")) {
            skipTo("?>");
        } else if (startsWith(bytes, pos, "<!")) {
            skipTo(">");
        } else if (startsWith(bytes, pos, "</")) {
            // The test for depth > 0 keeps a stray closing tag from wrapping the unsigned counter.
            if ((isElementName(bytes, pos + 2, "array") || isElementName(bytes, pos + 2, "dict")) && depth > 0)
                --depth;
            skipTo(">");
        } else {
            // The name has to be read before skipTo moves pos past the tag.
            const bool container = isElementName(bytes, pos + 1, "array") || isElementName(bytes, pos + 1, "dict");
            skipTo(">");
            // pos is now just after '>', so the slash of a self-closing tag is two back:
            // "<array/>" at 0 leaves pos at 8 and the slash at 6. Such a tag has no closing
            // partner and must not raise the depth.
            const bool selfClosing = pos >= 2 && pos <= bytes.size() && bytes[pos - 2] == '/';
            if (container && !selfClosing && ++depth > kMaxPlistDepth)
                return refuse(error, tooDeep());
        }
    }
    return true;
}

} // namespace

// The caller says which format it is; the bytes are not examined to find out. error is written
// only on refusal.
bool checkPlistShape(const std::string& bytes, bool binary, std::string* error) {
    return binary ? checkBinary(bytes, error) : checkXml(bytes, error);
}

} // namespace mac
