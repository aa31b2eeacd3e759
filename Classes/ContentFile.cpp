/*
 * Loads a resource file whole, checks its encoding and hands the text to the JSON parser.
 */
#include "Classes/ContentFile.h"

#include "Classes/FileSystemClass.h"
#include "json/JSONCategories.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSString.h"

id readContentFile(std::string_view fileName) {
  const std::string path = stringByAppendingPathComponent(FileSystemClass::getResourcePath(), fileName);
  auto data = NSData::dataWithContentsOfFile(path);
  std::string text = data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : std::string();
  // A missing file also leaves the text empty, so the data pointer is tested too; this keeps it
  // apart from a file that is merely empty.
  if (!data || !isValidUtf8(text)) {
    NSLog("Cannot read the content file %@", path);
    return nullptr;
  }
  return JSONValue(NSString(std::move(text)));
}
