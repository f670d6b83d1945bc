// The help-file writer: a WinHelp 3.1 file made from the topics that the
// RTF reader hands it (TopicSink says in which order). The topic text
// streams to the file as it comes; what the writer keeps grows with the
// number of topics, context strings, keywords and pictures, not with the
// text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "helpc/model.hpp"
#include "helpc/topicsink.hpp"

namespace helpc {

// What the help file holds, for the compiler's closing report.
struct WriterCounts {
    unsigned topics = 0;
    unsigned jumps = 0;
    unsigned popups = 0;
    unsigned keywords = 0;         // keyword entries, one per keyword and topic
    unsigned pictures = 0;         // distinct pictures stored
    unsigned long long bytes = 0;  // the size of the help file, once finished
};

class HelpWriter final : public TopicSink {
public:
    // The project and the messages are the caller's; they outlive the writer.
    HelpWriter(const HelpProject& project, Messages& messages);
    ~HelpWriter() override;  // a file not finished is given up: its temporary file goes
    HelpWriter(const HelpWriter&) = delete;
    HelpWriter& operator=(const HelpWriter&) = delete;

    // Starts the help file of that host name. It is written under a
    // temporary name beside it, and only finish puts it in place. False,
    // with an error, when it cannot be made.
    bool open(const std::string& helpFile);

    void beginFile(const std::string& rtfFile) override;
    void beginTopic(const TopicStart& topic) override;
    void endTopic() override;
    void context(const std::string& name, const Place& place) override;
    void keyword(const std::string& keyword, const Place& place) override;
    void font(const Font& font) override;
    void slotFont(const Font& font, unsigned slot, bool fresh) override;
    void text(std::string_view text) override;
    void lineBreak() override;
    void tab() override;
    void nonBreakingSpace() override;
    void nonBreakingHyphen() override;
    void beginHotspot(const Hotspot& hotspot) override;
    void endHotspot() override;
    void picture(const PictureRef& picture) override;
    void endParagraph(const ParagraphFormat& format) override;
    void beginRow(const RowFormat& row) override;
    void endCell(const ParagraphFormat& lastParagraph) override;
    void endRow() override;

    // Writes the rest of the help file and puts it in place of any old one.
    // False when it could not be written: the messages say why, and an old
    // file of the name stays as it was.
    bool finish();

    WriterCounts counts() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace helpc
