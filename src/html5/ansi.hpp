// Windows-1252, the character set that the RTF topic files declare: the
// byte of a character, the character of a byte, and the usual ASCII form of
// the characters that the set does not hold.
#pragma once

#include <string_view>

namespace html5 {

// The character that a Windows-1252 byte stands for, as browsers decode it:
// the five bytes that the set leaves undefined stand for the C1 control
// characters of the same number.
char32_t ansiCharacter(unsigned char byte);

// The Windows-1252 byte of a character, or 0 when the set does not hold it
// (the character U+0000 has no byte either: it is never written).
unsigned char ansiByte(char32_t c);

// The usual ASCII form of a character that Windows-1252 does not hold:
// an arrow as "->", a dash or minus as "-", a ligature as its letters, an
// accented Latin letter as its base letter, and so on. Empty when there is
// none.
std::string_view asciiForm(char32_t c);

}  // namespace html5
