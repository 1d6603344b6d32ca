/*
 * Breaks attributed text into lines for a container's width and answers questions about lines,
 * characters and points from them. Queries go through lineFragments, which has ensureLayout bring
 * laidOut_ up to date and then copies into kept_ the leading lines that the height and line limits
 * allow. The setters only mark what is stale, so several changes in a row cost one layout at the
 * next query.
 */
#include "mac/appkit/TextLayout.h"

#include "mac/appkit/Backend.h"

#include <algorithm>
#include <cmath>

namespace mac {

namespace {

// Lines whose bottom passes the container's height by less than this still fit: sums of fractional line
// heights are not exact.
constexpr float kFitTolerance = 0.01f;

} // namespace

void TextLayout::setAttributedString(AttributedString text) {
    // Views set their text again on every layout pass; the same text keeps its lines.
    if (text == text_)
        return;
    text_ = std::move(text);
    // kept_ still holds the old lines here; ensureLayout clears it because valid_ is false.
    valid_ = false;
    // Both remembered widths belong to the old text; left set, a matching width would bring its
    // lines back.
    laidWidth_.reset();
    otherWidth_.reset();
}

void TextLayout::setContainerSize(Size size) {
    if (size == containerSize_)
        return;
    // Only a new width breaks the lines anew; a new height changes which of them are kept.
    if (size.width != containerSize_.width)
        valid_ = false;
    containerSize_ = size;
    kept_.clear();
}

void TextLayout::setMaximumNumberOfLines(std::size_t lines) {
    maximumLines_ = lines;
    kept_.clear();
}

void TextLayout::ensureLayout() const {
    if (valid_)
        return;
    const float width = containerSize_.width;
    // Results for two widths are remembered, so a view measured in turn at 100 and 200 points is
    // laid out once for each. On a match the two results trade places, and the slot is relabelled
    // with the width it now holds. laidWidth_ is set whenever otherWidth_ is, as the slot is
    // filled only from it.
    if (otherWidth_ && otherWidth_->first == width) {
        std::swap(laidOut_, otherWidth_->second);
        otherWidth_->first = *laidWidth_;
    } else {
        // The current result moves to the spare slot before it is overwritten, pushing out the
        // older one there.
        if (laidWidth_)
            otherWidth_.emplace(*laidWidth_, std::move(laidOut_));
        laidOut_ = Backend::current().layoutText(text_, width);
    }
    laidWidth_ = width;
    valid_ = true;
    kept_.clear();
}

// The returned reference is to kept_, whose contents go when a setter or a new layout clears it.
const std::vector<TextLine>& TextLayout::lineFragments() const {
    ensureLayout();
    if (!kept_.empty() || laidOut_.lines.empty())
        return kept_;
    for (const TextLine& line : laidOut_.lines) {
        // A maximum of 0 means no limit, and so does a container height of 0 or less below. The
        // first line that does not fit ends the loop, so the kept lines have no gaps.
        if (maximumLines_ != 0 && kept_.size() >= maximumLines_)
            break;
        if (containerSize_.height > 0 && line.fragment.maxY() > containerSize_.height + kFitTolerance)
            break;
        kept_.push_back(line);
    }
    return kept_;
}

TextRange TextLayout::characterRangeOfLines() const {
    const std::vector<TextLine>& lines = lineFragments();
    if (lines.empty())
        return {};
    // Starting at 0 is right because the kept lines are the leading ones.
    return {0, lines.back().characters.location + lines.back().characters.length};
}

Rect TextLayout::usedRect() const {
    const std::vector<TextLine>& lines = lineFragments();
    if (lines.empty())
        return kZeroRect;
    float minX = lines.front().used.minX(), maxX = lines.front().used.maxX();
    for (const TextLine& line : lines) {
        // Lines without width do not move the left and right edges, but the height still runs to
        // the bottom of the last kept line.
        if (line.used.size.width <= 0)
            continue;
        minX = std::min(minX, line.used.minX());
        maxX = std::max(maxX, line.used.maxX());
    }
    return Rect::make(minX, 0, std::max(0.0f, maxX - minX), lines.back().fragment.maxY());
}

std::optional<Rect> TextLayout::rectForCharacter(std::size_t index) const {
    // This call comes first because it also brings laidOut_ up to date. A character on a line that
    // was not kept gives no rectangle, although laidOut_ has one.
    const TextRange laid = characterRangeOfLines();
    if (index >= laid.location + laid.length || index >= laidOut_.characterRects.size())
        return std::nullopt;
    return laidOut_.characterRects[index];
}

std::size_t TextLayout::characterIndexForPoint(Point point) const {
    const std::vector<TextLine>& lines = lineFragments();
    if (lines.empty())
        return 0;
    // Here y grows downwards: a point above the text takes the first line, one below it the last.
    const auto onLine = std::find_if(lines.begin(), lines.end(),
                                     [&point](const TextLine& line) { return point.y < line.fragment.maxY(); });
    const TextLine& line = onLine == lines.end() ? lines.back() : *onLine;
    if (line.characters.length == 0)
        return line.characters.location;
    // The character under x; beyond the ends, the one nearest to the point.
    std::size_t nearest = line.characters.location;
    float nearestDistance = -1;
    for (std::size_t i = line.characters.location; i < line.characters.location + line.characters.length; ++i) {
        const Rect rect = laidOut_.characterRects[i];
        if (point.x >= rect.minX() && point.x < rect.maxX())
            return i;
        // With characters at x 0 to 10 and 10 to 20, a point at 25 is 15 and 5 away and gives the
        // second. On a tie the earlier character stays.
        const float distance = std::min(std::abs(point.x - rect.minX()), std::abs(point.x - rect.maxX()));
        if (nearestDistance < 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

std::vector<Rect> TextLayout::rectsForCharacterRange(TextRange range) const {
    std::vector<Rect> rects;
    const std::size_t end = range.location + range.length;
    for (const TextLine& line : lineFragments()) {
        const std::size_t first = std::max(range.location, line.characters.location);
        const std::size_t last = std::min(end, line.characters.location + line.characters.length);
        if (first >= last)
            continue;
        // One rect over the line's height from the leftmost to the rightmost edge of its characters (mixed
        // directions keep them within these edges).
        float minX = 0, maxX = 0;
        // Until a character with width is found, minX and maxX are mere placeholders; without this
        // flag their 0 would stretch the rectangle to the left edge. A line where the range has
        // only zero-width characters adds none.
        bool any = false;
        for (std::size_t i = first; i < last && i < laidOut_.characterRects.size(); ++i) {
            const Rect rect = laidOut_.characterRects[i];
            if (rect.size.width <= 0)
                continue;
            minX = any ? std::min(minX, rect.minX()) : rect.minX();
            maxX = any ? std::max(maxX, rect.maxX()) : rect.maxX();
            any = true;
        }
        if (any)
            rects.push_back(Rect::make(minX, line.fragment.minY(), maxX - minX, line.fragment.size.height));
    }
    return rects;
}

} // namespace mac
