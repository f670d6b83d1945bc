#include "helpc/handoff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "helpc/rtfread.hpp"
#include "platform/dosfile.hpp"
#include "recording.hpp"

namespace helpc {
namespace {

// The calls of a reading and its messages, each kept, and the order in
// which the two kinds came.
struct Ordered final : TopicSink, Messages {
    void beginFile(const std::string& f) override { s('s').beginFile(f); }
    void beginTopic(const TopicStart& t) override { s('s').beginTopic(t); }
    void endTopic() override { s('s').endTopic(); }
    void context(const std::string& n, const Place& p) override { s('s').context(n, p); }
    void keyword(const std::string& k, const Place& p) override { s('s').keyword(k, p); }
    void font(const Font& f) override { s('s').font(f); }
    void text(std::string_view t) override { s('t').text(t); }
    void lineBreak() override { s('s').lineBreak(); }
    void tab() override { s('s').tab(); }
    void nonBreakingSpace() override { s('s').nonBreakingSpace(); }
    void nonBreakingHyphen() override { s('s').nonBreakingHyphen(); }
    void beginHotspot(const Hotspot& h) override {
        s('s').beginHotspot(h);
        places += h.place.file + ":" + std::to_string(h.place.line) + ":" + h.place.topic + "\n";
    }
    void endHotspot() override { s('s').endHotspot(); }
    void picture(const PictureRef& p) override { s('s').picture(p); }
    void endParagraph(const ParagraphFormat& f) override { s('s').endParagraph(f); }
    void beginRow(const RowFormat& r) override { s('s').beginRow(r); }
    void endCell(const ParagraphFormat& f) override { s('s').endCell(f); }
    void endRow() override { s('s').endRow(); }
    void warning(const Place& p, std::string_view m) override {
        order += 'm';
        messages.warning(p, m);
    }
    void error(const Place& p, std::string_view m) override {
        order += 'm';
        messages.error(p, m);
    }

    helpc_test::RecordingSink& s(char kind) {
        // Text comes in pieces of any cut: one mark for a run of them.
        if (kind != 't' || order.empty() || order.back() != 't') order += kind;
        return sink;
    }

    helpc_test::RecordingSink sink;
    helpc_test::RecordingMessages messages;
    std::string order;
    std::string places;
};

// A long topic of paragraphs, jumps, fonts, tables and footnotes, with an
// error every few hundred paragraphs: enough for many pieces of calls.
std::string longRtf() {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fmodern Courier;}}"
                      "{\\colortbl;\\red255\\green0\\blue0;}\r\n#{\\footnote start}${\\footnote Long}K{\\footnote long}\r\n";
    for (int i = 0; i < 4000; ++i) {
        rtf += "\\pard\\li" + std::to_string(i % 7 * 100) + "\\tx720 Paragraph " + std::to_string(i) +
               " with {\\b bold} and {\\f1\\cf1 coloured} text, a {\\uldb jump}{\\v start}\\tab and more.\\par\r\n";
        if (i % 500 == 250) rtf += "#{\\footnote " + std::string(1100, 'x') + "}\\unknownword\r\n";
        if (i % 300 == 0) rtf += "\\trowd\\cellx1000\\cellx2000\\intbl one\\cell two\\cell\\row\\pard\r\n";
        // Sizes a byte does not hold, which the writer keeps to its range.
        if (i % 700 == 1) rtf += "{\\fs300 large} and {\\fs-4 small}\\par\r\n";
    }
    return rtf + "\\page}";
}

// Through the hand-off, on a thread of its own, the writer gets every call
// and every message in the order the reader made them.
TEST(HandOff, PassesEveryCallOnInOrder) {
    const std::string rtf = longRtf();
    const auto read = [&rtf](Ordered& target, bool ownThread) {
        HandOff handOff(target, target);
        IgnoredWords ignored;
        const bool ok = handOff.run(
            [&](TopicSink& sink, Messages& messages) {
                DosFilePtr f(dosOpenText(rtf));
                messages.warning(Place{"first", 1, {}}, "before the file");
                const bool read = readRtf(f.get(), "long.rtf", sink, messages, ignored);
                messages.error(Place{"last", 2, "topic"}, "after the file");
                return read;
            },
            ownThread);
        EXPECT_TRUE(ok);
        EXPECT_EQ(ignored.total(), 8u);
    };
    Ordered direct, handedOff;
    read(direct, false);
    read(handedOff, true);
    EXPECT_GT(rtf.size(), 256 * 1024u);  // pieces of calls enough
    EXPECT_EQ(handedOff.sink.all(), direct.sink.all());
    EXPECT_EQ(handedOff.messages.all(), direct.messages.all());
    EXPECT_EQ(handedOff.order, direct.order);
    EXPECT_EQ(handedOff.places, direct.places);
    EXPECT_EQ(std::count(direct.order.begin(), direct.order.end(), 'm'), 10);
}

// A reading that ends in a fatal fault returns false through the hand-off
// too, its calls in front of the fault passed on.
TEST(HandOff, AFatalReadingEndsTheRun) {
    Ordered target;
    HandOff handOff(target, target);
    IgnoredWords ignored;
    const bool ok = handOff.run(
        [&ignored](TopicSink& sink, Messages& messages) {
            DosFilePtr f(dosOpenText("{\\rtf1 {\\b text}"));
            return readRtf(f.get(), "cut.rtf", sink, messages, ignored);
        },
        true);
    EXPECT_FALSE(ok);
    EXPECT_NE(target.messages.all().find("unbalanced braces"), std::string::npos) << target.messages.all();
}

}  // namespace
}  // namespace helpc
