/*
 * Checks two ways of making hidden characters in a text visible. The stricter one yields a single
 * line and also escapes line breaks, tabs, backslashes and invalid bytes; the milder one leaves
 * those alone but still shows other controls and bidi formatting.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/ControlCharacterEscapes.h"

namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string oneLine;
  std::string shown;
};

// A text from elsewhere cannot end a log line, forge the next one, cut
// itself short or reorder what is read around it.
TEST(ControlCharacterEscapes, LineBreaksControlsAndBidiFormattingBecomeVisibleEscapes) {
  // The NUL row passes its length, 6 + 1 + 5 = 12, since a plain literal would end at the NUL. The
  // last row splits its literal because b is a hex digit and would be read as part of the escape.
  // Backslashes are doubled in the one-line form, so a typed \n can't be taken for an escaped
  // break.
  const EscapeCase cases[] = {
      {"plain text stays", "Hello, world", "Hello, world", "Hello, world"},
      {"a forged second line", "ok\n<Orvane> forged", "ok\\n<Orvane> forged", "ok\n<Orvane> forged"},
      {"carriage return and tab", "a\r\tb", "a\\r\\tb", "a\r\tb"},
      {"a NUL does not cut", std::string("before\0after", 12), "before\\0after", "before\\0after"},
      {"escape and bell", "\x1B[2J\x07", "\\x1B[2J\\x07", "\\x1B[2J\\x07"},
      {"a backslash cannot pose as an escape", "C:\\n", "C:\\\\n", "C:\\n"},
      {"right-to-left override", "abc\u202Etxt.exe", "abc\\u202Etxt.exe", "abc\\u202Etxt.exe"},
      {"isolates and marks", "\u2066x\u2069\u200F\u061C", "\\u2066x\\u2069\\u200F\\u061C", "\\u2066x\\u2069\\u200F\\u061C"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c", "a\u2028b\u2029c"},
      {"C1 control (next line)", "a\u0085b", "a\\u0085b", "a\\u0085b"},
      {"other scripts stay", "百科 \u05D0\u05D1 é", "百科 \u05D0\u05D1 é", "百科 \u05D0\u05D1 é"},
      {"a byte that is no UTF-8", "a\xFF" "b", "a\\xFFb", "a\xFF" "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escapedAsOneLine(c.text), c.oneLine);
    EXPECT_EQ(withFormattingCharactersShown(c.text), c.shown);
  }
}

}  // namespace
