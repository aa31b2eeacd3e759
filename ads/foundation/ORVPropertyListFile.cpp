/*
 * Loads a property-list file by reading its bytes first and parsing them second, so an unreadable
 * file and a malformed one give different errors.
 */
#include "ads/foundation/ORVPropertyListFile.h"

#include "ads/foundation/ORVInternalError.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSPropertyListSerialization.h"

std::shared_ptr<NSDictionary> ORVDictionaryFromPropertyListFile(const std::string& path, NSErrorPtr* error) {
  auto data = NSData::dataWithContentsOfFile(path);
  if (!data) {
    // Callers may pass no error pointer.
    if (error) *error = orv_errorWithCode(ORVInternalErrorFileRead, orv_localizedDescriptionForErrorCode(ORVInternalErrorFileRead));
    return nullptr;
  }
  return as<NSDictionary>(NSPropertyListSerialization::propertyListWithData(*data, NSPropertyListImmutable, nullptr, error));
}
