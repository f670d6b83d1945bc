// The character encoding of an HTML document, found as browsers find it,
// and the document's text decoded into UTF-8 for the parser.
#pragma once

#include <string>
#include <string_view>

namespace html5 {

// How the encoding was found, in the order in which it is looked for.
enum class EncodingSource {
    ByteOrderMark,  // a UTF-8 or UTF-16 byte order mark
    Declaration,    // <meta charset> or an http-equiv content type in the first 1024 bytes
    ValidUtf8,      // nothing declared, and the bytes are valid UTF-8
    Fallback,       // nothing declared, and the bytes are not valid UTF-8: windows-1252
};

struct Encoding {
    std::string name;              // "utf-8", "windows-1252", or a label for iconv ("iso-8859-2", ...)
    EncodingSource source = EncodingSource::Fallback;
    std::size_t bomLength = 0;     // bytes of the byte order mark, skipped when decoding
    std::string unknownLabel;      // a declared label that no decoder knows (then ignored)
};

// Finds the encoding of a document: its byte order mark; else a charset
// declared in a meta element within the first 1024 bytes; else UTF-8 when
// the bytes are valid UTF-8; else windows-1252.
Encoding sniffEncoding(std::string_view bytes);

// The label of a charset declaration, as browsers read it: the name that
// the label stands for ("latin1" and "us-ascii" are windows-1252, "utf8" is
// utf-8, a UTF-16 label in a meta element means utf-8), or the label itself
// in lower case for iconv.
std::string encodingForLabel(std::string_view label);

// Whether the bytes are UTF-8 throughout (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

// The document's text in UTF-8, decoded from its encoding; a byte sequence
// that the encoding does not allow becomes U+FFFD. UTF-8 input is handed on
// as it is (the parser replaces what is not UTF-8).
std::string decodeToUtf8(std::string_view bytes, const Encoding& encoding);

// Whether the bytes need decoding at all: UTF-8 without a byte order mark
// is parsed as it stands.
bool decodesInPlace(const Encoding& encoding);

// The character of UTF-8 at s[i], with i moved behind it; a malformed
// sequence is one U+FFFD for its first byte.
char32_t decodeUtf8At(std::string_view s, std::size_t& i);

// Appends the UTF-8 form of a character.
void appendUtf8(std::string& out, char32_t c);

}  // namespace html5
