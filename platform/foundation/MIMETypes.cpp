/*
 * Looks up the MIME type for a file extension in a fixed table. The extension is lower-cased
 * first, so the table needs just one spelling of each, and an extension it does not list gives no
 * value rather than a default type.
 */
#include "platform/foundation/MIMETypes.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "platform/foundation/CaseMapping.h"

namespace {
// Built on the first call and shared afterwards; as it is never changed, threads can read it
// without a lock. Keys must be lower-case and without a leading dot, or lookups will miss them.
// Several extensions may share a type, as "jpg", "jpeg" and "jpe" do, so the table cannot simply
// be read backwards.
const std::unordered_map<std::string, std::string>& table() {
  static const std::unordered_map<std::string, std::string> types = {
      {"html", "text/html"}, {"htm", "text/html"}, {"css", "text/css"}, {"txt", "text/plain"},
      {"text", "text/plain"}, {"csv", "text/csv"}, {"xml", "application/xml"}, {"rtf", "text/rtf"},
      {"js", "application/javascript"}, {"json", "application/json"}, {"plist", "application/x-plist"},
      {"xhtml", "application/xhtml+xml"}, {"pdf", "application/pdf"}, {"zip", "application/zip"},
      {"gz", "application/x-gzip"}, {"tgz", "application/x-gzip"}, {"tar", "application/x-tar"},
      {"bz2", "application/x-bzip2"}, {"7z", "application/x-7z-compressed"}, {"rar", "application/x-rar-compressed"},
      {"doc", "application/msword"}, {"xls", "application/vnd.ms-excel"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"},
      {"gif", "image/gif"}, {"bmp", "image/bmp"}, {"tif", "image/tiff"}, {"tiff", "image/tiff"},
      {"ico", "image/x-icon"}, {"svg", "image/svg+xml"}, {"webp", "image/webp"}, {"heic", "image/heic"},
      {"mp3", "audio/mpeg"}, {"m4a", "audio/mp4"}, {"aac", "audio/aac"}, {"wav", "audio/wav"},
      {"aif", "audio/aiff"}, {"aiff", "audio/aiff"}, {"caf", "audio/x-caf"}, {"ogg", "audio/ogg"},
      {"mp4", "video/mp4"}, {"m4v", "video/x-m4v"}, {"mov", "video/quicktime"}, {"avi", "video/avi"},
      {"mpg", "video/mpeg"}, {"mpeg", "video/mpeg"}, {"3gp", "video/3gpp"}, {"webm", "video/webm"},
      {"swf", "application/x-shockwave-flash"}, {"woff", "font/woff"}, {"woff2", "font/woff2"},
      {"ttf", "font/ttf"}, {"otf", "font/otf"}, {"ics", "text/calendar"}, {"vcf", "text/vcard"},
      {"sqlite", "application/x-sqlite3"}, {"bin", "application/octet-stream"},
  };
  return types;
}
}  // namespace

std::optional<std::string> MIMETypeForPathExtension(std::string_view extension) {
  // "JPG" is looked up as "jpg" and gives "image/jpeg"; ".jpg" with its dot finds nothing, nor
  // does an empty extension.
  auto it = table().find(asciiLowercased(extension));
  if (it == table().end()) return std::nullopt;
  return it->second;
}
