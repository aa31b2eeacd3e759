/*
 * Derives a MIME type from the path extension alone: none for a missing file, a generic binary
 * type for unknown extensions.
 */
#include "http/RQHTTPRequest.h"
#include "platform/foundation/MIMETypes.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"

std::optional<std::string> RQHTTPRequest::mimeTypeForFileAtPath(const std::string& path) {
  if (!NSFileManager::defaultManager()->fileExistsAtPath(path)) return std::nullopt;
  return MIMETypeForPathExtension(pathExtension(path)).value_or("application/octet-stream");
}
