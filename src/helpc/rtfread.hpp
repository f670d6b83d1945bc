// The RTF reader: the topics of one RTF file, read as the 1992 help
// compiler reads them, handed piece by piece to a TopicSink. It streams:
// what it keeps grows with the fonts and colours of the file and the
// footnotes of one topic's start, never with the topic's text.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "helpc/model.hpp"
#include "helpc/topicsink.hpp"
#include "platform/dosfile.hpp"

namespace helpc {

// The control words that no row of the reader's table names, over the
// files of one run: how often each was met and where first.
class IgnoredWords {
public:
    struct Word {
        std::string name;
        unsigned long count = 0;
        Place first;
    };

    void add(std::string_view name, const Place& place);
    const std::vector<Word>& words() const { return words_; }
    unsigned long total() const { return total_; }

    // A hostile file may hold any number of names: the count goes on, the
    // list keeps this many.
    static constexpr std::size_t kListedMost = 256;

private:
    std::vector<Word> words_;
    std::map<std::string, std::size_t, std::less<>> index_;  // of words_, by name: a foreign file may hold many
    unsigned long total_ = 0;
};

// The limits of what the reader keeps of one piece.
constexpr std::size_t kFootnoteMost = 1023;    // bytes of a footnote's text, as the viewer takes it
constexpr std::size_t kTargetMost = 1023;      // bytes of a hotspot's hidden target
constexpr std::size_t kHotspotTextMost = 4096; // bytes of a hotspot's text, held until its target is read
constexpr std::size_t kGroupDepthMost = 512;   // groups open at once
constexpr std::size_t kFontsMost = 1000;       // entries of the font table
constexpr std::size_t kColoursMost = 1000;     // entries of the colour table

// Reads the RTF file from the stream, which the project names rtfFile: its
// topics go to the sink, beginFile first, and every message about it to
// messages. False after a fatal fault (braces that do not balance, with
// the byte offset): the file's topics are then incomplete. With
// tokensOnOwnThread the bytes are taken apart on a thread of their own
// (rtftokens) while the reader acts on the tokens before; the calls are the
// same.
bool readRtf(DosFile* f, const std::string& rtfFile, TopicSink& sink, Messages& messages, IgnoredWords& ignored,
             bool tokensOnOwnThread = false);

}  // namespace helpc
