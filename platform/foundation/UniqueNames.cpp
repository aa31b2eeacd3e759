/*
 * Makes names from GLib's random UUIDs, used alone or as the last component of a path in the
 * temporary directory.
 */
#include "platform/foundation/UniqueNames.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSPathUtilities.h"

std::string globallyUniqueString() {
  gchar* uuid = g_uuid_string_random();
  std::string text = asciiUppercased(uuid);
  g_free(uuid);
  return text;
}

std::string uniqueTemporaryFilePath() {
  return stringByAppendingPathComponent(NSTemporaryDirectory(), globallyUniqueString());
}
