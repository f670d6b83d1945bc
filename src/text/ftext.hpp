// Text buffers: three handle-based buffers of any length, each a chain of
// fixed-capacity pages, so that appending never moves stored text. Editing
// in place replaces every occurrence of one character by a string.
#pragma once

#include <array>
#include <string_view>

#include "platform/dosfile.hpp"

constexpr unsigned kPageSize = 4096;       // first page and every page added by appending
constexpr unsigned kEditPageSize = 512;    // pages added by the editing
constexpr int kHandleCount = 3;

struct TextPage {
    char* data = nullptr;  // size + 1 characters: room for a terminator
    unsigned size = 0;     // capacity in characters
    unsigned len = 0;      // characters in use
    TextPage* next = nullptr;
};

struct HandleEntry {
    TextPage* first = nullptr;  // none while the handle is free
    TextPage* last = nullptr;   // where appends go
};

// Decides whether one more text page may be taken from the heap; the run
// takes them while memory lasts, a test hands in a budget that runs out.
class PageBudget {
public:
    virtual ~PageBudget() = default;
    virtual bool allowPage() = 0;
};

class TextBuffers {
public:
    explicit TextBuffers(PageBudget* budget = nullptr);
    ~TextBuffers();  // releases every page of every handle
    TextBuffers(const TextBuffers&) = delete;
    TextBuffers& operator=(const TextBuffers&) = delete;

    int create();                               // 0..2; -1 none free; -2 out of memory
    int add(int h, char c);                     // 0; 1 out of memory
    int addstr(int h, std::string_view s);      // 0; 1 out of memory; 2 too long
    int addftext(int dst, int src);             // 0; 1 out of memory

    // Appending many characters without a call per character: appendSpace
    // gives the free room of the last page and its size, after adding a new
    // page of kPageSize when the last one is full (exactly the page add
    // would add for the next character, so call it only when at least one
    // character follows); null when memory runs out. commitAppend then takes
    // the first n characters written there (at most the size given) into
    // the text.
    char* appendSpace(int h, unsigned* room);
    void commitAppend(int h, unsigned n) { handleList[h].last->len += n; }
    int writeText(DosFile* fp, int h) const;    // 0; 1 when a write fails
    void deleteText(int h);                     // empties; the handle stays taken
    void deleteAll(int h);                      // releases the buffer and the handle
    int ftextlen(int h) const;                  // width in width units, at most INT_MAX

    // Replaces every occurrence of c by s (at most 513 characters), resuming
    // behind each replacement; the count, or -1 when memory runs out.
    int replace(int h, char c, std::string_view s);
    // As replace, but an occurrence that is the last character of the whole
    // text is left alone; s must not be empty.
    int replace_with_out_end(int h, char c, std::string_view s);
    // The union (bitwise or) of classes[c] over every character c of the text:
    // one pass that tells which of several characters occur at all.
    unsigned charClasses(int h, const std::array<unsigned char, 256>& classes) const;

    // The first and the last page of a taken handle (tests and the width measurement).
    const TextPage* firstPage(int h) const { return handleList[h].first; }
    const TextPage* lastPage(int h) const { return handleList[h].last; }

private:
    struct Resume;  // where the search of a replacement goes on
    TextPage* newPage(unsigned size);
    bool replaceAt(HandleEntry& entry, TextPage* P, unsigned p, std::string_view s, Resume* resume);
    int replaceAll(int h, char c, std::string_view s, bool keepLast);

    HandleEntry handleList[kHandleCount];
    int initFlag = 0;
    PageBudget* budget_;
};

// The width in width units of the characters as ftextlen measures a text,
// line ends (CR and LF) left out: the width of a table cell's text.
long long lineWidth(std::string_view chars);

// dst becomes src followed by the former dst; dst must have room for both.
void insert(char* dst, const char* src);
