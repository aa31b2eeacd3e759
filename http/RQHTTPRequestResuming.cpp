// Resuming a download from the part an earlier attempt or request kept on
// disk: what the request asks for, and whether the answer continues the part.

#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "http/PartialDownloadValidator.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSFormat.h"
#include "platform/net/HTTPMessage.h"

namespace {

// The first byte of a "Content-Range: bytes first-last/length" answer.
std::optional<std::uint64_t> firstByteOfRange(const std::string& contentRange) {
  constexpr std::string_view kUnit = "bytes ";
  if (contentRange.size() <= kUnit.size() || contentRange.compare(0, kUnit.size(), kUnit) != 0) return std::nullopt;
  const char* begin = contentRange.data() + kUnit.size();
  const char* end = contentRange.data() + contentRange.size();
  std::uint64_t first = 0;
  auto [stop, status] = std::from_chars(begin, end, first);
  if (status != std::errc() || stop == end || *stop != '-') return std::nullopt;
  return first;
}

// The length of the whole resource in the "Content-Range: bytes */length"
// of a "range not satisfiable" answer.
std::optional<std::uint64_t> wholeLengthOfUnsatisfiedRange(const std::string& contentRange) {
  constexpr std::string_view kPrefix = "bytes */";
  if (contentRange.size() <= kPrefix.size() || contentRange.compare(0, kPrefix.size(), kPrefix) != 0) {
    return std::nullopt;
  }
  const char* begin = contentRange.data() + kPrefix.size();
  const char* end = contentRange.data() + contentRange.size();
  std::uint64_t length = 0;
  auto [stop, status] = std::from_chars(begin, end, length);
  if (status != std::errc() || stop != end) return std::nullopt;
  return length;
}

std::string answerHeaderText(const NSDictionary& headers, const char* name) {
  auto value = headers.objectForKey(name);
  return value ? value->description() : std::string();
}

}  // namespace

void RQHTTPRequest::updatePartialDownloadSize() {
  if (!allowResumeForFileDownloads_ || downloadDestinationPath_.empty() || temporaryFileDownloadPath_.empty()) return;
  auto fileManager = NSFileManager::defaultManager();
  if (!fileManager->fileExistsAtPath(temporaryFileDownloadPath_)) return;
  NSErrorPtr fileError;
  auto attributes = fileManager->attributesOfItemAtPath(temporaryFileDownloadPath_, &fileError);
  auto size = attributes ? as<NSNumber>(attributes->objectForKey(NSFileSize)) : nullptr;
  if (!size) {
    failWithError(RQHTTPRequestErrorMake(
        RQFileManagementError,
        stringWithFormat("Failed to get attributes for file at path '%@'", temporaryFileDownloadPath_), fileError));
    return;
  }
  partialDownloadSize_ = size->unsignedLongLongValue();
}

std::vector<std::pair<std::string, std::string>> RQHTTPRequest::headersAskingForTheRest() const {
  std::vector<std::pair<std::string, std::string>> headers{{"Range", stringWithFormat("bytes=%llu-", partialDownloadSize_)}};
  // Without it a server sends the rest of whatever it holds now, which may
  // be another file than the one the part came from.
  std::string validator = partValidator(temporaryFileDownloadPath_);
  if (!validator.empty()) headers.emplace_back("If-Range", validator);
  return headers;
}

bool RQHTTPRequest::asksForTheRest() const {
  return allowResumeForFileDownloads_ && !downloadDestinationPath_.empty() && !temporaryFileDownloadPath_.empty() &&
         request_ && request_->headerFieldValue("Range");
}

NSErrorPtr RQHTTPRequest::takeAnswerToResume(const NSDictionary& headers) {
  appendsToPart_ = false;
  partIsWhole_ = false;
  if (responseStatusCode_ == 200) {
    // The resource as a whole takes the part's place, also when it has no
    // body for the part to be overwritten with.
    std::ofstream(temporaryFileDownloadPath_, std::ios::binary | std::ios::trunc);
    return nullptr;
  }
  std::string range = answerHeaderText(headers, "Content-Range");
  auto first = firstByteOfRange(range);
  auto askedFor = request_->headerFieldValue("If-Range");
  std::string tag = answerHeaderText(headers, "Etag");
  bool sameTag = !askedFor || askedFor->empty() || askedFor->front() != '"' || tag.empty() || tag == *askedFor;
  if (responseStatusCode_ == 206 && first == partialDownloadSize_ && sameTag) {
    appendsToPart_ = true;
    return nullptr;
  }
  if (responseStatusCode_ == 416) {
    // Nothing lies past the end of the part: when the part is as long as
    // the resource still is, it is the whole download.
    if (wholeLengthOfUnsatisfiedRange(range) == partialDownloadSize_ && sameTag) {
      partIsWhole_ = true;
      return nullptr;
    }
    // The part is longer than the resource, or of another version: nothing
    // can ever be resumed from it.
    std::string discarded = temporaryFileDownloadPath_;
    removeTemporaryDownloadFile();
    return RQHTTPRequestErrorMake(
        RQFileManagementError,
        stringWithFormat("Failed to resume the download kept at '%@': the server holds no bytes past the %llu kept "
                         "(status 416, range '%@'), so the part was discarded",
                         discarded, partialDownloadSize_, range));
  }
  return RQHTTPRequestErrorMake(
      RQFileManagementError,
      stringWithFormat("Failed to resume the download kept at '%@': the server answered with status %d and range "
                       "'%@' where the %llu bytes kept end",
                       temporaryFileDownloadPath_, responseStatusCode_, range, partialDownloadSize_));
}
