#include "platform/foundation/JSONStringWriting.h"

#include <cstdio>
#include <string>

#include "platform/foundation/JSONStringScanning.h"
#include "platform/foundation/NSString.h"

namespace {

void putEscaped(TextOutput& out, unsigned char byte, JsonSolidus solidus) {
  switch (byte) {
    case '/': out.put(solidus == JsonSolidus::Escaped ? std::string_view("\\/") : std::string_view("/")); return;
    case '"': out.put("\\\""); return;
    case '\\': out.put("\\\\"); return;
    case '\n': out.put("\\n"); return;
    case '\r': out.put("\\r"); return;
    case '\t': out.put("\\t"); return;
    case '\b': out.put("\\b"); return;
    case '\f': out.put("\\f"); return;
    default: {
      char buffer[8];
      int length = std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
      out.put(buffer, static_cast<std::size_t>(length));
    }
  }
}

}  // namespace

void writeJsonString(TextOutput& out, std::string_view text, JsonSolidus solidus) {
  const std::size_t start = out.size();
  out.put('"');
  // Runs of bytes between those to escape are put whole, and the text is
  // looked through once: its UTF-8 is checked only when a byte passed over
  // was not ASCII, as most strings' bytes all are.
  const char* p = text.data();
  const char* end = p + text.size();
  unsigned nonAscii = 0;
  while (p < end) {
    const char* stop = findJsonWritingStop(p, end, nonAscii);
    out.put(p, static_cast<std::size_t>(stop - p));
    if (stop == end) break;
    putEscaped(out, static_cast<unsigned char>(*stop), solidus);
    p = stop + 1;
  }
  out.put('"');
  if (nonAscii && !isWellFormedUtf8(text)) {
    out.truncate(start);
    writeJsonString(out, utf16ToUtf8(utf8ToUtf16(text)), solidus);
  }
}
