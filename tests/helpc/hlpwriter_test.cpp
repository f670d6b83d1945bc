#include "helpc/hlpwriter.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "helpc/hlpread.hpp"
#include "helpc/lz77.hpp"
#include "helpc/pictures.hpp"
#include "helpc/topicstream.hpp"
#include "lookup.hpp"
#include "sample.hpp"
#include "writer_run.hpp"

#ifndef TOPICC_HELPC_FIXTURES
#define TOPICC_HELPC_FIXTURES "tests/helpc"
#endif

namespace helpc {
namespace {

using testrun::MessageLog;
using testrun::ScratchFolder;

std::vector<std::string> sampleNames() {
    std::vector<std::string> names;
    for (const auto& t : sample::kTopics) names.push_back(t.context);
    for (const char* n : sample::kJumpTargets) names.push_back(n);
    names.push_back("GLOSS");
    names.push_back("OTHER_TOPIC");
    return names;
}

std::string writeSample(const ScratchFolder& dir, bool compress, int longParagraphs, MessageLog& log) {
    const HelpProject p = sample::project(dir.path(), compress);
    return testrun::writeHelp(p, dir.file(compress ? "lz77.hlp" : "plain.hlp"), log,
                              [&](TopicSink& s) { sample::topics(s, p.rtfFiles[0], longParagraphs); });
}

// The sample dumps back as its calls made it, in both layouts alike.
TEST(HlpWriter, SampleDumpsBackAsWritten) {
    ScratchFolder dir;
    const std::string expected = testrun::readBytes(TOPICC_HELPC_FIXTURES "/sample-topics.txt");
    ASSERT_FALSE(expected.empty());
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "LZ77" : "plain");
        MessageLog log;
        const std::string bytes = writeSample(dir, compress, 2, log);
        ASSERT_FALSE(bytes.empty()) << log.all();
        // The one jump into another help file is not checked; all else is defined.
        EXPECT_EQ(log.all(), "");
        int status = -1;
        const std::string dumped = testrun::dump(bytes, sampleNames(), &status);
        EXPECT_EQ(status, 0) << dumped;
        EXPECT_EQ(testrun::topicsOf(dumped), expected);
        EXPECT_NE(dumped.find(compress ? "flags 4: topics in 4096-byte blocks, LZ77" : "flags 0: topics in 4096-byte blocks, not compressed"),
                  std::string::npos);
        for (const char* line : {"  title \"Sample Help\"", "  copyright \"Copyright the sample's authors\"", "  macro \"BrowseButtons()\"",
                                 "  window 1: type \"SECONDARY\" name \"second\" caption \"Sample details\" x 500 y 100 width 480 height 600 colour #FFFFE0",
                                 "  font 2: \"Times New Roman\", roman, 11 pt, italic, #C00000", "  10 -> 0x00000000 (topic 0)",
                                 "  picture 0: DIB, 48 x 32, 4 bits, 16 colours, "}) {
            EXPECT_NE(dumped.find(line), std::string::npos) << line;
        }
    }
}

// The fields that the viewer does not read, as the 1992 compiler fills
// them: file headers, block headers, record links, topic headers, and the
// TOPICOFFSETs of the look-up files, in a topic long enough for many blocks
// and records that run on into the next block, and compressed for several
// runs of blocks.
TEST(HlpWriter, FieldsAsTheCompilerWritesThem) {
    ScratchFolder dir;
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "LZ77" : "plain");
        MessageLog log;
        const std::string bytes = writeSample(dir, compress, compress ? 12000 : 600, log);
        ASSERT_FALSE(bytes.empty()) << log.all();
        HelpContainer c;
        std::string problem;
        ASSERT_TRUE(readContainer(bytes, &c, &problem)) << problem;
        EXPECT_EQ(c.sizeField, bytes.size());
        EXPECT_EQ(getU32(bytes, 8), 0xFFFFFFFFu);  // no free list
        EXPECT_EQ(getU32(bytes, c.directoryAt), getU32(bytes, c.directoryAt + 4) + 9);
        EXPECT_EQ(static_cast<unsigned char>(bytes[c.directoryAt + 8]), 4u);
        for (const InternalFile& f : c.files) {
            EXPECT_EQ(f.reserved, f.used + 9) << f.name;
            EXPECT_EQ(f.flags, 0u) << f.name;
        }
        SystemInfo sys;
        ASSERT_TRUE(readSystem(c.find("|SYSTEM")->bytes, &sys, &problem)) << problem;
        EXPECT_EQ(sys.minor, 21u);
        const std::string_view topicFile = c.find("|TOPIC")->bytes;
        TopicData t;
        ASSERT_TRUE(readTopic(topicFile, sys, nullptr, &t, &problem)) << problem;
        ASSERT_GE(t.blocks.size(), compress ? 6u : 20u);
        std::size_t expanded = 0;
        for (const TopicRecord& r : t.records) expanded += r.blockSize;
        if (compress) {
            EXPECT_GT(expanded, 2 * kTopicRunBytes);
        }
        // Every block but the last is whole; a compressed one expands to
        // at most 16384 bytes.
        EXPECT_EQ(topicFile.size() / 4096, t.blocks.size() - 1);
        if (compress) {
            for (std::size_t b = 0; b < t.blocks.size(); ++b) {
                EXPECT_LE(lz77Expand(topicFile.substr(b * 4096 + 12, 4084), 1u << 20).bytes.size(), 16384u);
            }
        }
        const auto blockOf = [](std::uint32_t pos) { return (pos - 12) >> 14; };
        std::size_t spanning = 0;
        for (std::size_t b = 0; b < t.blocks.size(); ++b) {
            std::uint32_t last = 0xFFFFFFFF, first = 0xFFFFFFFF, header = 0;
            for (const TopicRecord& r : t.records) {
                if (blockOf(r.pos) < b) {
                    last = r.pos;
                    if (r.type == kTopicHeader) header = r.pos;
                }
                if (blockOf(r.pos) == b && first == 0xFFFFFFFF) first = r.pos;
            }
            EXPECT_EQ(t.blocks[b].lastRecord, last) << "block " << b;
            EXPECT_EQ(t.blocks[b].firstRecord, first) << "block " << b;
            EXPECT_EQ(t.blocks[b].lastTopic, header) << "block " << b;
        }
        std::vector<std::size_t> headers;
        for (std::size_t i = 0; i < t.records.size(); ++i) {
            const TopicRecord& r = t.records[i];
            EXPECT_EQ(r.previous, i == 0 ? 0xFFFFFFFF : t.records[i - 1].pos);
            EXPECT_EQ(r.next, i + 1 == t.records.size() ? 0xFFFFFFFF : t.records[i + 1].pos);
            EXPECT_EQ(r.blockSize, 21 + r.data1.size() + r.data2.size());
            EXPECT_EQ(r.dataLen2, r.data2.size());
            if (i + 1 < t.records.size() && blockOf(t.records[i + 1].pos) > blockOf(r.pos) &&
                (t.records[i + 1].pos - 12) % 16384 != 0) {
                ++spanning;  // the next begins inside its block: this one ran on into it
            }
            if (r.type == kTopicHeader) headers.push_back(i);
        }
        EXPECT_GT(spanning, 5u);
        ASSERT_EQ(headers.size(), std::size(sample::kTopics) + 1);
        std::vector<std::pair<std::uint32_t, std::string>> titles;
        for (std::size_t h = 0; h < headers.size(); ++h) {
            const TopicRecord& r = t.records[headers[h]];
            const std::size_t end = h + 1 < headers.size() ? headers[h + 1] : t.records.size();
            std::uint32_t size = 0;
            for (std::size_t i = headers[h]; i < end; ++i) size += t.records[i].blockSize;
            const bool last = h + 1 == headers.size();
            EXPECT_EQ(getU32(r.data1, 0), last ? 0x18u : size) << "topic " << h;
            EXPECT_EQ(getU32(r.data1, 12), h);
            EXPECT_EQ(getU32(r.data1, 24), last ? 0xFFFFFFFF : t.records[end].pos);
            // The sample's topics begin with a non-scrolling paragraph, but
            // for the popup's.
            const bool nonScrolling = h != 2 && !last;
            EXPECT_EQ(getU32(r.data1, 16), nonScrolling ? t.records[headers[h] + 1].pos : 0xFFFFFFFF);
            EXPECT_EQ(getU32(r.data1, 20), last ? 0xFFFFFFFF : t.records[headers[h] + (nonScrolling ? 2 : 1)].pos);
            titles.emplace_back(r.offset, last ? "" : sample::kTopics[h].title);
        }
        // |TTLBTREE and |CONTEXT name the places the viewer counts.
        std::vector<std::pair<std::uint32_t, std::string>> stored;
        walkBTree(c.find("|TTLBTREE")->bytes, [&](ByteReader& e) {
            const std::uint32_t o = e.u32();
            stored.emplace_back(o, std::string(e.zstring()));
            return true;
        });
        EXPECT_EQ(stored, titles);
        for (std::size_t h = 0; h < std::size(sample::kTopics); ++h) {
            std::uint32_t offset = 0;
            EXPECT_TRUE(viewerLookup(c.find("|CONTEXT")->bytes, static_cast<std::int32_t>(contextHash(sample::kTopics[h].context)), &offset));
            EXPECT_EQ(offset, titles[h].first) << sample::kTopics[h].context;
        }
    }
}

// Thousands of topics: |CONTEXT, |TTLBTREE and |KWBTREE of several levels,
// each context string found by the viewer's look-up at its topic.
TEST(HlpWriter, ThousandsOfContextStrings) {
    ScratchFolder dir;
    HelpProject p;
    p.title = "Many";
    MessageLog log;
    constexpr int kTopics = 4000;
    const std::string bytes = testrun::writeHelp(p, dir.file("many.hlp"), log, [](TopicSink& s) {
        s.beginFile("many.rtf");
        for (int i = 0; i < kTopics; ++i) {
            TopicStart t;
            t.title = "Topic number " + std::to_string(i);
            t.place = {"many.rtf", 0, t.title};
            s.beginTopic(t);
            s.context("T" + std::to_string(i), t.place);
            s.keyword("keyword " + std::to_string(i % 1000), t.place);
            s.text("Text of topic " + std::to_string(i));
            s.endParagraph({});
            s.endTopic();
        }
    });
    ASSERT_FALSE(bytes.empty()) << log.all();
    HelpContainer c;
    std::string problem;
    ASSERT_TRUE(readContainer(bytes, &c, &problem)) << problem;
    SystemInfo sys;
    readSystem(c.find("|SYSTEM")->bytes, &sys, &problem);
    TopicData t;
    ASSERT_TRUE(readTopic(c.find("|TOPIC")->bytes, sys, nullptr, &t, &problem)) << problem;
    std::vector<std::uint32_t> offsets;
    for (const TopicRecord& r : t.records) {
        if (r.type == kTopicHeader) offsets.push_back(r.offset);
    }
    const std::string_view context = c.find("|CONTEXT")->bytes;
    EXPECT_GE(getU16(context, 32), 2u);  // levels
    for (int i = 0; i < kTopics; ++i) {
        std::uint32_t offset = 0;
        ASSERT_TRUE(viewerLookup(context, static_cast<std::int32_t>(contextHash("T" + std::to_string(i))), &offset)) << i;
        EXPECT_EQ(offset, offsets[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_GE(getU16(c.find("|TTLBTREE")->bytes, 32), 2u);
    EXPECT_GE(getU16(c.find("|KWBTREE")->bytes, 32), 2u);
    int status = -1;
    const std::string dumped = testrun::dump(bytes, {}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(dumped.find("|KWBTREE: 1000 keywords, 4000 entries"), std::string::npos);
    // |KWMAP names the first keyword of every leaf page.
    const std::string_view map = c.find("|KWMAP")->bytes;
    ASSERT_GE(map.size(), 2u);
    const unsigned pages = getU16(map, 0);
    EXPECT_EQ(map.size(), 2 + 6 * std::size_t{pages});
    EXPECT_GT(pages, 1u);
    EXPECT_EQ(getU32(map, 2), 0u);
}


// A topic of one paragraph, for the checks below.
void topic(TopicSink& s, const std::string& title, const std::string& context, unsigned line = 1) {
    TopicStart t;
    t.title = title;
    t.place = {"a.rtf", line, t.title};
    s.beginTopic(t);
    if (!context.empty()) s.context(context, t.place);
    s.text("Text of " + title);
    s.endParagraph({});
}

void jumpTo(TopicSink& s, HotspotKind kind, const std::string& target, unsigned line, const std::string& window = "") {
    Hotspot h;
    h.kind = kind;
    h.target = target;
    h.window = window;
    h.place = {"a.rtf", line, "One"};
    s.beginHotspot(h);
    s.text("here");
    s.endHotspot();
}

// The checks that need the whole project: each case's calls, and the
// messages they give, with their places.
TEST(HlpWriter, ChecksOfTheWholeProject) {
    ScratchFolder dir;
    std::ofstream(dir.file("words.bmp")) << "not a picture at all";
    const struct {
        const char* what;
        std::function<void(HelpProject&)> project;
        std::function<void(TopicSink&)> calls;
        std::vector<std::string> messages;
    } rows[] = {
        {"characters a context string may not hold", nullptr,
         [](TopicSink& s) { topic(s, "One", "a-b"); },
         {"error a.rtf:1 [One]: context string \"a-b\" holds characters other than letters, digits, \".\" and \"_\""}},
        {"a context string of 256 characters", nullptr,
         [](TopicSink& s) { topic(s, "One", std::string(256, 'x')); },
         {"error a.rtf:1 [One]: context string longer than 255 characters"}},
        {"a context string defined twice", nullptr,
         [](TopicSink& s) {
             topic(s, "One", "INTRO");
             topic(s, "Two", "intro", 9);
         },
         {"error a.rtf:9 [Two]: context string \"intro\" is defined twice (first in a.rtf, topic \"One\")"}},
        {"two context strings of one hash", nullptr,
         [](TopicSink& s) {
             topic(s, "One", "M359HPEHGW");
             topic(s, "Two", "Y5VQEXZQVJ", 9);
         },
         {"error a.rtf:9 [Two]: context strings \"M359HPEHGW\" and \"Y5VQEXZQVJ\" have the same hash; one of them must be "
          "renamed (first in a.rtf, topic \"One\")"}},
        {"jumps and popups to context strings nobody defines: one line per target", nullptr,
         [](TopicSink& s) {
             topic(s, "One", "ONE");
             jumpTo(s, HotspotKind::Jump, "MISSING", 4);
             jumpTo(s, HotspotKind::Popup, "GONE", 5);
             jumpTo(s, HotspotKind::Jump, "missing", 6);
             jumpTo(s, HotspotKind::Jump, "ONE", 7);
             s.endParagraph({});
             topic(s, "Two", "", 9);
             jumpTo(s, HotspotKind::Popup, "MISSING", 10);
         },
         {"warning a.rtf:4 [One]: jump to undefined context string \"MISSING\" (3 jumps or popups)",
          "warning a.rtf:5 [One]: jump to undefined context string \"GONE\" (1 jump or popup)"}},
        {"a title of 128 characters", nullptr,
         [](TopicSink& s) { topic(s, std::string(128, 'T'), "ONE"); },
         {"warning a.rtf:1 [" + std::string(128, 'T') + "]: topic title longer than 127 characters; cut to 127"}},
        {"a keyword of 256 characters", nullptr,
         [](TopicSink& s) {
             topic(s, "One", "ONE");
             s.keyword(std::string(256, 'k'), {"a.rtf", 2, "One"});
         },
         {"warning a.rtf:2 [One]: keyword longer than 255 characters; cut to 255"}},
        {"a paragraph of more than 32,000 bytes", nullptr,
         [](TopicSink& s) {
             topic(s, "One", "ONE");
             for (int i = 0; i < 400; ++i) s.text(std::string(100, 'p'));
             s.endParagraph({});
         },
         {"error a.rtf:1 [One]: a paragraph holds more than 32,000 bytes; the text beyond is left out"}},
        {"a table row of more than 32,000 bytes in its cells", nullptr,
         [](TopicSink& s) {
             topic(s, "One", "ONE");
             RowFormat r;
             r.rightEdges = {3000, 6000};
             s.beginRow(r);
             for (int c = 0; c < 2; ++c) {
                 for (int i = 0; i < 2; ++i) {
                     for (int k = 0; k < 100; ++k) s.text(std::string(100, 'c'));
                     i == 0 ? s.endParagraph({}) : s.endCell({});
                 }
             }
             s.endRow();
         },
         {"error a.rtf:1 [One]: a table row holds more than 32,000 bytes; the text beyond is left out"}},
        {"a table row of 33 columns", nullptr,
         [](TopicSink& s) {
             topic(s, "One", "ONE");
             RowFormat r;
             for (int i = 1; i <= 33; ++i) r.rightEdges.push_back(i * 300);
             s.beginRow(r);
             for (int i = 0; i < 33; ++i) {
                 s.text("c");
                 s.endCell({});
             }
             s.endRow();
         },
         {"error a.rtf:1 [One]: a table row has more than 32 columns; the columns beyond 32 share the last one"}},
        {"pictures not found and not a picture", nullptr,
         [](TopicSink& s) {
             topic(s, "One", "ONE");
             s.picture({PictureAlign::Character, "absent.bmp", {"a.rtf", 3, "One"}});
             s.picture({PictureAlign::Left, "words.bmp", {"a.rtf", 4, "One"}});
         },
         {"error a.rtf:3 [One]: picture \"absent.bmp\" not found",
          "error a.rtf:4 [One]: picture \"words.bmp\" is no picture a help file takes: it is neither a Windows bitmap nor an "
          "SHG or MRB file"}},
        {"an unknown window", nullptr,
         [](TopicSink& s) {
             topic(s, "One", "ONE");
             jumpTo(s, HotspotKind::Jump, "ONE", 3, "nowhere");
         },
         {"error a.rtf:3 [One]: unknown window \"nowhere\"; the jump opens the main window"}},
        {"CONTENTS, [MAP] and [ALIAS] naming context strings nobody defines",
         [](HelpProject& p) {
             p.contents = "NOPE";
             p.contentsPlace = {"p.hpj", 3, ""};
             p.map = {{"ONE", 1, {"p.hpj", 7, ""}}, {"UNMAPPED", 2, {"p.hpj", 8, ""}}};
             p.aliases = {{"ALIAS2", "ALIAS1", {"p.hpj", 10, ""}}, {"ALIAS1", "ONE", {"p.hpj", 11, ""}},
                          {"LOST", "NOWHERE", {"p.hpj", 12, ""}}, {"ONE", "ALIAS1", {"p.hpj", 13, ""}}};
         },
         [](TopicSink& s) {
             topic(s, "One", "ONE");
             jumpTo(s, HotspotKind::Jump, "ALIAS2", 3);
         },
         {"error p.hpj:13: [ALIAS] name \"ONE\" is a context string already (\"ONE\")",
          "warning p.hpj:12: [ALIAS] names context string \"NOWHERE\", which no topic defines",
          "warning p.hpj:8: [MAP] names context string \"UNMAPPED\", which no topic defines",
          "warning p.hpj:3: CONTENTS names context string \"NOPE\", which no topic defines; the first topic is the contents"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        HelpProject p;
        p.bitmapFolders = {dir.path()};
        if (row.project) row.project(p);
        MessageLog log;
        const std::string bytes = testrun::writeHelp(p, dir.file("checks.hlp"), log, row.calls);
        EXPECT_EQ(log.lines, row.messages);
        // Whatever was wrong, the file written is one the dump reads.
        int status = -1;
        const std::string dumped = testrun::dump(bytes, {}, &status);
        EXPECT_EQ(status, 0) << dumped;
    }
}


std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The help file appears whole or not at all: a writer given up leaves the
// old file as it was and no temporary file beside it.
TEST(HlpWriter, TheFileAppearsWholeOrNotAtAll) {
    ScratchFolder dir;
    const std::string file = dir.file("old.hlp");
    std::ofstream(file) << "the old help file";
    HelpProject p;
    MessageLog log;
    {
        HelpWriter w(p, log);
        ASSERT_TRUE(w.open(file));
        topic(w, "One", "ONE");
        // given up without finish
    }
    EXPECT_EQ(testrun::readBytes(file), "the old help file");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"old.hlp"});
    {
        HelpWriter w(p, log);
        ASSERT_TRUE(w.open(file));
        topic(w, "One", "ONE");
        EXPECT_TRUE(w.finish());
        EXPECT_EQ(w.counts().bytes, std::filesystem::file_size(file));
        EXPECT_FALSE(w.finish());  // once only
    }
    EXPECT_EQ(testrun::readBytes(file).substr(0, 4), std::string("?_\x03\0", 4));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"old.hlp"});
    EXPECT_EQ(log.all(), "");
    // A place where no file can be made.
    HelpWriter w(p, log);
    EXPECT_FALSE(w.open(dir.file("no/such/folder/x.hlp")));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.all().find("the help file cannot be created"), std::string::npos);
    EXPECT_FALSE(w.finish());
}

TEST(HlpWriter, CountsOfTheReport) {
    ScratchFolder dir;
    MessageLog log;
    const HelpProject p = sample::project(dir.path(), true);
    HelpWriter w(p, log);
    ASSERT_TRUE(w.open(dir.file("c.hlp")));
    sample::topics(w, "sample.rtf", 3);
    ASSERT_TRUE(w.finish());
    const WriterCounts c = w.counts();
    EXPECT_EQ(c.topics, 4u);
    EXPECT_EQ(c.jumps, 6u);  // the macro hotspot is neither
    EXPECT_EQ(c.popups, 1u);
    EXPECT_EQ(c.keywords, 5u);
    EXPECT_EQ(c.pictures, 1u);
}

// A size beyond the byte of a descriptor is held to the nearest it takes,
// by the writer itself, whoever calls it: sizes past the most share its
// descriptor, and none becomes another size by overflowing.
TEST(HlpWriter, FontSizesKeptToWhatADescriptorHolds) {
    ScratchFolder dir;
    MessageLog log;
    const std::string bytes = testrun::writeHelp(HelpProject{}, dir.file("sizes.hlp"), log, [](TopicSink& s) {
        TopicStart t;
        t.title = "Sizes";
        s.beginTopic(t);
        for (int halfPoints : {300, 256, 511, 255, 0, -5, 24}) {
            Font f = sample::font("Arial", FontFamily::Swiss, 0);
            f.halfPoints = halfPoints;
            s.font(f);
            s.text("x");
        }
        s.endParagraph({});
        s.endTopic();
    });
    const std::string dumped = testrun::dump(bytes);
    EXPECT_NE(dumped.find("|FONT: 1 faces, 3 descriptors\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("font 0: \"Arial\", swiss, 127.5 pt"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("font 1: \"Arial\", swiss, 0.5 pt"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("font 2: \"Arial\", swiss, 12 pt"), std::string::npos) << dumped;
}

// Paragraphs of one format share a text record, each in the font it began
// with: after a heading, the next paragraph of the same format is in the
// body's font again, in a run of paragraphs and in a table cell alike.
TEST(HlpWriter, AParagraphJoiningARunKeepsItsFont) {
    ScratchFolder dir;
    MessageLog log;
    Font big = sample::font("Arial", FontFamily::Swiss, 0);
    big.halfPoints = 48;
    const Font body = sample::font("Arial", FontFamily::Swiss, 0);
    const std::string bytes = testrun::writeHelp(HelpProject{}, dir.file("fonts.hlp"), log, [&](TopicSink& s) {
        TopicStart t;
        t.title = "Fonts";
        s.beginTopic(t);
        s.font(big);
        s.text("Heading");
        s.endParagraph({});
        s.font(body);
        s.text("text");
        s.endParagraph({});
        RowFormat row;
        row.rightEdges = {2000};
        s.beginRow(row);
        s.font(big);
        s.text("Heading");
        s.endParagraph({});
        s.font(body);
        s.text("text");
        s.endCell({});
        s.endRow();
        s.endTopic();
    });
    const std::string dumped = testrun::dump(bytes);
    EXPECT_NE(dumped.find("    {f0}Heading{par}\n    {f1}text{par}\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("      {f0}Heading{par}\n      {f1}text{par}\n"), std::string::npos) << dumped;
}

// A Windows bitmap of that many bits per pixel, top-down when its height
// is given negative, each pixel's bits its column's number.
std::string bitmap(unsigned bits, int width, int height, std::uint32_t infoSize = 40) {
    std::string b;
    const auto u16 = [&b](unsigned v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const unsigned colours = bits <= 8 ? 1u << bits : 0;
    const unsigned entry = infoSize == 12 ? 3 : 4;
    const unsigned rows = static_cast<unsigned>(height < 0 ? -height : height);
    const unsigned rowBytes = ((static_cast<unsigned>(width) * bits + 31) / 32) * 4;
    const std::uint32_t pixelsAt = 14 + infoSize + colours * entry;
    b += "BM";
    u32(pixelsAt + rowBytes * rows);
    u32(0);
    u32(pixelsAt);
    u32(infoSize);
    if (infoSize == 12) {
        u16(static_cast<unsigned>(width));
        u16(rows);
        u16(1);
        u16(bits);
    } else {
        u32(static_cast<std::uint32_t>(width));
        u32(static_cast<std::uint32_t>(height));
        u16(1);
        u16(bits);
        u32(0);
        u32(0);
        u32(3780);  // 96 dpi
        u32(3780);
        u32(0);
        u32(0);
        b.append(infoSize - 40, '\0');
    }
    for (unsigned i = 0; i < colours; ++i) b.append(std::string(entry, static_cast<char>(i)));
    for (unsigned y = 0; y < rows; ++y) {
        for (unsigned x = 0; x < rowBytes; ++x) b.push_back(static_cast<char>(y * 16 + x));
    }
    return b;
}

// Pictures: Windows bitmaps of 1, 4, 8 and 24 bits become one picture
// each, their pixels bottom-up and (in a compressed file) packed; an SHG
// is stored as it is; one file used twice is stored once.
TEST(HlpWriter, Pictures) {
    ScratchFolder dir;
    const struct {
        const char* name;
        std::string bytes;
        const char* summary;
    } files[] = {
        {"one.bmp", bitmap(1, 33, 5), "DIB, 33 x 5, 1 bits, 2 colours"},
        {"four.bmp", bitmap(4, 10, 7), "DIB, 10 x 7, 4 bits, 16 colours"},
        {"eight.BMP", bitmap(8, 6, 3, 108), "DIB, 6 x 3, 8 bits, 256 colours"},
        {"true.bmp", bitmap(24, 5, -4), "DIB, 5 x 4, 24 bits, 0 colours"},
        {"core.bmp", bitmap(4, 9, 2, 12), "DIB, 9 x 2, 4 bits, 16 colours"},
        {"large.bmp", bitmap(8, 200, 100), "DIB, 200 x 100, 8 bits, 256 colours"},
    };
    for (const auto& f : files) std::ofstream(dir.file(f.name), std::ios::binary) << f.bytes;
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "LZ77" : "plain");
        HelpProject p;
        p.compress = compress;
        p.bitmapFolders = {dir.path()};
        MessageLog log;
        const std::string bytes = testrun::writeHelp(p, dir.file("pictures.hlp"), log, [&](TopicSink& s) {
            topic(s, "One", "ONE");
            for (const auto& f : files) s.picture({PictureAlign::Character, f.name, {"a.rtf", 2, "One"}});
            s.picture({PictureAlign::Right, "FOUR.BMP", {"a.rtf", 3, "One"}});  // the same file, by another case
            s.endParagraph({});
        });
        ASSERT_FALSE(bytes.empty()) << log.all();
        EXPECT_EQ(log.all(), "");
        const std::string dumped = testrun::dump(bytes);
        EXPECT_NE(dumped.find("{bmc |bm0}{bmc |bm1}{bmc |bm2}{bmc |bm3}{bmc |bm4}{bmc |bm5}{bmr |bm1}"), std::string::npos) << dumped;
        EXPECT_EQ(dumped.find("|bm6"), std::string::npos);
        HelpContainer c;
        std::string problem;
        ASSERT_TRUE(readContainer(bytes, &c, &problem));
        for (std::size_t i = 0; i < std::size(files); ++i) {
            SCOPED_TRACE(files[i].name);
            const std::string_view bm = c.find("|bm" + std::to_string(i))->bytes;
            PictureSummary s;
            ASSERT_TRUE(summarizePicture(bm, &s)) << s.problem;
            ASSERT_EQ(s.pictures.size(), 1u);
            EXPECT_NE(dumped.find(files[i].summary), std::string::npos);
            // The pixels, expanded, are the bitmap's, bottom-up.
            const PictureSummary::One& one = s.pictures[0];
            // Packed where that makes it smaller.
            EXPECT_EQ(one.packing, compress && i == std::size(files) - 1 ? 2u : 0u);
            ByteReader r(bm);
            r.skip(8 + 2);
            for (int k = 0; k < 2; ++k) r.compressedU32();
            for (int k = 0; k < 2; ++k) r.compressedU16();
            for (int k = 0; k < 6; ++k) r.compressedU32();
            const std::uint32_t dataAt = r.u32();
            std::string pixels(bm.substr(8 + dataAt, one.dataSize));
            if (one.packing == 2) pixels = lz77Expand(pixels, 1u << 20).bytes;
            const std::string& file = files[i].bytes;
            const std::size_t at = getU32(file, 10);
            std::string want = file.substr(at);
            if (std::string(files[i].name) == "true.bmp") {
                // Stored top-down: the rows come in the other order.
                const std::size_t row = want.size() / 4;
                std::string flipped;
                for (int y = 3; y >= 0; --y) flipped += want.substr(static_cast<std::size_t>(y) * row, row);
                want = flipped;
            }
            EXPECT_EQ(pixels, want);
        }
    }
    // An SHG file with a hotspot that jumps: stored as it is, its jump
    // checked, its hotspot counted in the text.
    Bytes shg;
    shg.u16(kPictureShg);
    shg.u16(1);
    shg.u32(8);
    Bytes pic;
    pic.u8(kPictureDib);
    pic.u8(kPackNone);
    pic.compressedU32(96);
    pic.compressedU32(96);
    pic.compressedU16(1);
    pic.compressedU16(1);
    pic.compressedU32(8);
    pic.compressedU32(1);
    pic.compressedU32(2);
    pic.compressedU32(0);
    pic.compressedU32(4);
    Bytes hotspots;
    hotspots.u8(1);
    hotspots.u16(1);
    hotspots.u32(0);
    hotspots.bytes(std::string("\xE3\x00\x00", 3));
    hotspots.zeros(12);
    hotspots.zstring("spot");
    hotspots.zstring("NOWHERE");
    pic.compressedU32(static_cast<std::uint32_t>(hotspots.size()));
    const std::size_t head = pic.size() + 8 + 8;
    pic.u32(static_cast<std::uint32_t>(head));
    pic.u32(static_cast<std::uint32_t>(head + 4));
    pic.zeros(8);  // palette
    pic.bytes(std::string("\xAA\0\0\0", 4));
    pic.bytes(hotspots.view());
    shg.bytes(pic.view());
    std::ofstream(dir.file("spot.shg"), std::ios::binary) << shg.str();
    HelpProject p;
    p.bitmapFolders = {dir.path()};
    MessageLog log;
    const std::string bytes = testrun::writeHelp(p, dir.file("shg.hlp"), log, [&](TopicSink& s) {
        topic(s, "One", "ONE");
        s.picture({PictureAlign::Character, "spot.shg", {"a.rtf", 2, "One"}});
        s.endParagraph({});
    });
    EXPECT_EQ(log.lines, std::vector<std::string>{"warning a.rtf:2 [One]: jump to undefined context string \"NOWHERE\" (1 jump or popup)"});
    const std::string dumped = testrun::dump(bytes);
    EXPECT_NE(dumped.find("{bmc |bm0, 1 hotspots}"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("hotspot spot -> NOWHERE"), std::string::npos);
    HelpContainer c;
    std::string problem;
    ASSERT_TRUE(readContainer(bytes, &c, &problem));
    EXPECT_EQ(c.find("|bm0")->bytes, shg.view());
}


// A topic of no paragraph gets a place of its own: a jump to it finds it,
// not the topic behind it.
TEST(HlpWriter, EmptyTopicsKeepAPlaceOfTheirOwn) {
    ScratchFolder dir;
    HelpProject p;
    testrun::MessageLog log;
    const std::string bytes = testrun::writeHelp(p, dir.file("empty.hlp"), log, [](TopicSink& s) {
        TopicStart t;
        t.title = "Empty";
        s.beginTopic(t);
        s.context("EMPTY", t.place);
        s.endTopic();
        t.title = "Full";
        s.beginTopic(t);
        s.context("FULL", t.place);
        s.text("text");
        s.endParagraph({});
        s.endTopic();
    });
    HelpContainer c;
    std::string problem;
    ASSERT_TRUE(readContainer(bytes, &c, &problem));
    std::uint32_t empty = 0, full = 0;
    ASSERT_TRUE(viewerLookup(c.find("|CONTEXT")->bytes, static_cast<std::int32_t>(contextHash("EMPTY")), &empty));
    ASSERT_TRUE(viewerLookup(c.find("|CONTEXT")->bytes, static_cast<std::int32_t>(contextHash("FULL")), &full));
    EXPECT_LT(empty, full);
    const std::string dumped = testrun::dump(bytes, {"EMPTY", "FULL"});
    EXPECT_NE(dumped.find("topic 0 \"Empty\"\n  at 0x00000000,"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("  context FULL\n"), std::string::npos);
}

}  // namespace
}  // namespace helpc
