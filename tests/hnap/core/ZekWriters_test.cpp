#include "hnap/core/ZekWriters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Capture {
    std::string text;
    int calls = 0;
};

void captureWriter(void* stream, const char* data, size_t length) {
    auto* capture = static_cast<Capture*>(stream);
    capture->text.append(data, length);
    ++capture->calls;
}

TEST(ZekWriters, EachOperationCountsTheSameInLengthOnlyModeAndNeverCallsTheWriter) {
    for (bool lengthOnly : {false, true}) {
        SCOPED_TRACE(lengthOnly ? "length only" : "writing");
        Capture capture;
        EXPECT_EQ(Zek_WriteString(&capture, captureWriter, lengthOnly, "<Envelope>"), 10u);
        EXPECT_EQ(Zek_WriteFormat(&capture, captureWriter, lengthOnly, "<%s>%d</%s>", "Port", 443, "Port"), 16u);
        EXPECT_EQ(Zek_WriteBytes(&capture, captureWriter, lengthOnly, "a\0b", 3), 3u);
        Zek_EmitContext context{&capture, lengthOnly};
        EXPECT_EQ(Zek_EmitToStream(&context, captureWriter, "xyz", 3), 3u);
        if (lengthOnly) {
            EXPECT_EQ(capture.calls, 0);
        } else {
            EXPECT_EQ(capture.text, std::string("<Envelope><Port>443</Port>a\0bxyz", 32));
        }
    }
}

TEST(ZekWriters, EmptyTextWritesNothing) {
    Capture capture;
    EXPECT_EQ(Zek_WriteString(&capture, captureWriter, false, ""), 0u);
    EXPECT_EQ(Zek_WriteFormat(&capture, captureWriter, false, "%s", ""), 0u);
    EXPECT_EQ(capture.calls, 0);
}

TEST(ZekWriters, FormatLongerThanItsBufferIsWrittenWhole) {
    Capture capture;
    std::string value(300, 'v');
    EXPECT_EQ(Zek_WriteFormat(&capture, captureWriter, false, "<a>%s</a>", value.c_str()), 307u);
    EXPECT_EQ(capture.text, "<a>" + value + "</a>");
}

TEST(ZekWriters, EmitterWithoutContextOnlyCounts) {
    Capture capture;
    EXPECT_EQ(Zek_EmitToStream(nullptr, captureWriter, "abc", 3), 3u);
    EXPECT_EQ(capture.calls, 0);
}

} // namespace
