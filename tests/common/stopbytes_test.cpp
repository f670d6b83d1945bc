#include "common/stopbytes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using Stops = StopBytes<'<', '&', '\r', '\n'>;

// The first stop byte as a plain look at every byte finds it.
const char* firstStop(const char* p, const char* end) {
    while (p < end && *p != '<' && *p != '&' && *p != '\r' && *p != '\n') ++p;
    return p;
}

// Both searches find what a plain look finds, from every start to every end
// of a text, with a stop at every place (and none); the padded search also
// where the bytes behind the end are stops, which must not count.
TEST(StopBytes, FindTheFirstStopByte) {
    for (std::size_t stopAt = 0; stopAt <= 40; ++stopAt) {
        std::string text(40, 'x');
        if (stopAt < text.size()) text[stopAt] = stopAt % 2 == 0 ? '&' : '\n';
        text += std::string(Stops::kPadding, '<');  // padding full of stops
        const char* base = text.data();
        for (std::size_t from = 0; from <= 40; ++from) {
            for (std::size_t to = from; to <= 40; ++to) {
                SCOPED_TRACE(std::to_string(stopAt) + " " + std::to_string(from) + " " + std::to_string(to));
                const char* expected = firstStop(base + from, base + to);
                EXPECT_EQ(Stops::find(base + from, base + to), expected);
                EXPECT_EQ(Stops::findPadded(base + from, base + to), expected);
            }
        }
    }
    EXPECT_TRUE(Stops::contains('&') && Stops::contains('\r') && !Stops::contains('x') && !Stops::contains(0));
}

// The search that notes marks finds what the plain looks find, the stop and
// whether a mark stands in front of it, for texts longer than two looks of
// either size, from starts in and at the border of a look to every end,
// with a stop and a mark at every place (and none); the padding behind the
// end, full of stops and marks, must not count.
TEST(StopBytes, FindTheFirstStopNotingMarks) {
    using Marks = StopBytes<'{', '}'>;
    constexpr std::size_t kSize = 72;
    for (std::size_t stopAt = 0; stopAt <= kSize; ++stopAt) {
        for (std::size_t markAt = 0; markAt <= kSize; ++markAt) {
            std::string text(kSize, 'x');
            if (stopAt < kSize) text[stopAt] = '<';
            if (markAt < kSize && markAt != stopAt) text[markAt] = '{';
            for (std::size_t i = 0; i < Stops::kPadding; ++i) text += i % 2 == 0 ? '}' : '&';
            const char* base = text.data();
            for (std::size_t from : {0, 5, 16}) {
                for (std::size_t to = from; to <= kSize; ++to) {
                    const char* expected = firstStop(base + from, base + to);
                    const bool expectedMark = Marks::find(base + from, expected) != expected;
                    bool marked = false;
                    const char* found = Stops::findPaddedNoting<Marks>(base + from, base + to, &marked);
                    ASSERT_TRUE(found == expected && marked == expectedMark)
                        << "stop " << stopAt << " mark " << markAt << " from " << from << " to " << to;
                }
            }
        }
    }
}

}  // namespace
