#pragma once
// Text from elsewhere made safe to show or write out: characters that end a
// line or reorder what is read around them are written as escapes a reader
// sees ("\n", "\u202E"), so that the text can neither forge a line of a log
// nor make a message read other than it was written.

#include <string>
#include <string_view>

// One line: every control character, line and paragraph separator and
// bidirectional formatting character is escaped ("\n", "\r", "\t", "\0",
// "\x1B", "\u2028", "\u202E"), and so is the backslash itself ("\\"), so an
// escape in the text cannot pass for one of these. A byte that is no UTF-8
// is escaped as "\xNN".
std::string escapedAsOneLine(std::string_view utf8);

// Text shown as it was written: line breaks and tabs stay, while the
// bidirectional formatting characters, which would reorder the text around
// them, and the other control characters are shown as escapes ("\u202E").
std::string withFormattingCharactersShown(std::string_view utf8);
