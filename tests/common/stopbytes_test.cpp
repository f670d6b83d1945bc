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

}  // namespace
