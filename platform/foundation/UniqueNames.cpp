#include "platform/foundation/UniqueNames.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "platform/foundation/NSPathUtilities.h"

std::string globallyUniqueString() {
  gchar* uuid = g_uuid_string_random();
  std::string text(uuid);
  g_free(uuid);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string uniqueTemporaryFilePath() {
  return stringByAppendingPathComponent(NSTemporaryDirectory(), globallyUniqueString());
}
