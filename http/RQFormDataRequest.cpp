/*
 * Collects form entries in two lists, one for named values and one for files and blobs, and turns
 * them into the request body when the base class's main() calls buildPostBody. Adding only records
 * an entry as a dictionary; the contents of a file are appended later, while the body is being
 * built. buildPostBody first checks that the entries' texts fit the string encoding, then hands
 * over to the URL-encoded or the multipart builder, and finally to the base class. Entries must
 * therefore be in place, and format and encoding chosen, before the request starts.
 */
#include "http/RQFormDataRequest.h"

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSPercentEncoding.h"
#include "platform/foundation/NSUUID.h"

namespace {

// Escaped on top of what may never stand in a URL: every delimiter and
// sub-delimiter, so a value cannot end its field early.
constexpr const char kCharactersToEscape[] = ":/?#[]@!$ &'()*+,;=\"<>%{}|\\^~`";
constexpr const char kDefaultContentType[] = "application/octet-stream";

// A key the entry lacks reads as empty text, the same as a key holding an empty string.
std::string entryText(const NSDictionary& entry, const std::string& key) {
  auto value = entry.objectForKey(key);
  return value ? value->description() : std::string();
}

// A field or file name as a quoted parameter of a part's header: a quote
// would end the parameter early, a line break would start a header line of
// its own, and a backslash escapes the next character for readers that
// take quoted strings as HTTP writes them. Each goes percent-encoded, as
// browsers encode quotes and line breaks in these names.
std::string dispositionParameterText(const std::string& name) {
  // For example, the name a"b is written as a%22b. A percent sign already in the name is left as
  // it is.
  std::string text;
  for (char c : name) {
    switch (c) {
      case '"': text += "%22"; break;
      case '\\': text += "%5C"; break;
      case '\r': text += "%0D"; break;
      case '\n': text += "%0A"; break;
      default: text += c;
    }
  }
  return text;
}

}  // namespace

// Setting POST also turns off the persistent connection attempt in the base class, so a form is
// not sent twice over a kept connection that has closed.
RQFormDataRequest::RQFormDataRequest(NSURLPtr url) : RQHTTPRequest(std::move(url)) { setRequestMethod("POST"); }

std::shared_ptr<RQFormDataRequest> RQFormDataRequest::requestWithURL(NSURLPtr url) {
  return std::make_shared<RQFormDataRequest>(std::move(url));
}

// copyWithZone casts the base class's copy to this type without a check, so a copy made here has
// to be of this class.
std::shared_ptr<RQHTTPRequest> RQFormDataRequest::makeRequestOfOwnClass(NSURLPtr url) const {
  return std::make_shared<RQFormDataRequest>(std::move(url));
}

// --- the form ---

void RQFormDataRequest::addPostValue(const id& value, const std::string& key) {
  if (!value) return;
  if (!postData_) postData_ = NSMutableArray::array();
  // The description is taken now, so later changes to the value object do not reach the form.
  postData_->addObject(NSDictionary::withStringKeys({{"key", NSStr(key)}, {"value", NSStr(value->description())}}));
}

void RQFormDataRequest::setPostValue(const id& value, const std::string& key) {
  // The removal comes first and does not depend on the value: a nil value just clears the key.
  removeEntriesWithKey(postData_, key);
  addPostValue(value, key);
}

void RQFormDataRequest::addFile(const std::string& path, std::optional<std::string> fileName,
                                std::optional<std::string> contentType, const std::string& key) {
  bool isDirectory = false;
  if (!NSFileManager::defaultManager()->fileExistsAtPath(path, &isDirectory) || isDirectory) {
    // With the error set, main() finishes the request before any body is built, so the part
    // recorded below is not read.
    failWithError(RQHTTPRequestErrorMake(RQInternalErrorWhileBuildingRequestType,
                                         stringWithFormat("No file exists at %@", path)));
  }
  if (!contentType) contentType = mimeTypeForFileAtPath(path);
  // The path is stored as a string, not as NSData, and that difference is how the multipart
  // builder knows to read a file.
  addData(NSStr(path), fileName.value_or(lastPathComponent(path)), std::move(contentType), key);
}

void RQFormDataRequest::setFile(const std::string& path, std::optional<std::string> fileName,
                                std::optional<std::string> contentType, const std::string& key) {
  // Files and blobs share one list, so blobs under this key go too, while plain values under the
  // same key stay.
  removeEntriesWithKey(fileData_, key);
  addFile(path, std::move(fileName), std::move(contentType), key);
}

void RQFormDataRequest::addData(const id& data, const std::string& fileName, std::optional<std::string> contentType,
                                const std::string& key) {
  if (!data) return;
  if (!fileData_) fileData_ = NSMutableArray::array();
  fileData_->addObject(NSDictionary::withStringKeys({{"key", NSStr(key)},
                                                     {"fileName", NSStr(fileName)},
                                                     {"contentType", NSStr(contentType.value_or(kDefaultContentType))},
                                                     {"data", data}}));
}

void RQFormDataRequest::setData(const id& data, const std::string& fileName, std::optional<std::string> contentType,
                                const std::string& key) {
  removeEntriesWithKey(fileData_, key);
  addData(data, fileName, std::move(contentType), key);
}

void RQFormDataRequest::removeEntriesWithKey(const std::shared_ptr<NSMutableArray>& entries, const std::string& key) {
  if (!entries) return;
  // Runs from the end because a removal shifts only the entries behind it, which have been
  // visited. With three entries the indexes are 2, 1, 0; with none the body does not run.
  for (std::size_t i = entries->count(); i-- > 0;) {
    auto entry = as<NSDictionary>(entries->objectAtIndex(i));
    if (entry && entryText(*entry, "key") == key) entries->removeObjectAtIndex(i);
  }
}

// --- texts ---

std::string RQFormDataRequest::encodeURL(const std::string& text) const {
  // The text is turned into bytes of the form's encoding before escaping, so the escapes stand for
  // those bytes. For example, a&b=c becomes a%26b%3Dc, and 50% becomes 50%25.
  auto bytes = dataUsingEncoding(text, stringEncoding_);
  if (!bytes) return {};
  return stringByAddingPercentEscapes(
      std::string_view(reinterpret_cast<const char*>(bytes->bytes()), bytes->length()), kCharactersToEscape);
}

void RQFormDataRequest::appendPostString(const std::string& text) {
  // Text the encoding cannot hold adds nothing here, which is why buildPostBody checks the entries
  // before the first append.
  if (auto bytes = dataUsingEncoding(text, stringEncoding_)) appendPostData(*bytes);
}

std::string RQFormDataRequest::charsetName() const { return IANACharSetNameForEncoding(stringEncoding_).value_or(""); }

// --- the body ---

std::optional<std::string> RQFormDataRequest::fieldNotWritableInEncoding() const {
  for (const auto& entries : {postData_, fileData_}) {
    if (!entries) continue;
    for (std::size_t i = 0; i < entries->count(); ++i) {
      auto entry = as<NSDictionary>(entries->objectAtIndex(i));
      // One list of names serves both kinds of entry, since names an entry lacks are skipped.
      // "data" is left out because a blob's bytes or a file's contents go into the body
      // unconverted.
      for (const char* text : {"key", "value", "fileName", "contentType"}) {
        if (entry->objectForKey(text) && !dataUsingEncoding(entryText(*entry, text), stringEncoding_)) {
          return entryText(*entry, "key");
        }
      }
    }
  }
  return std::nullopt;
}

void RQFormDataRequest::buildPostBody() {
  // The builders append, so a second run without this check would put the form into the body
  // twice.
  if (haveBuiltPostBody()) return;
  if (postData_ || fileData_) {
    // A text the encoding cannot hold would be left out of the body, and
    // the server would take a different form for the one sent.
    if (auto field = fieldNotWritableInEncoding()) {
      // Failing marks the request complete, and main() stops on that before it creates a message.
      failWithError(RQHTTPRequestErrorMake(
          RQInternalErrorWhileBuildingRequestType,
          stringWithFormat("The form field '%@' cannot be written in the form's string encoding", *field)));
      return;
    }
    // File contents go through a file on disk, never whole into memory.
    if (fileData_ && fileData_->count() > 0) setShouldStreamPostDataFromDisk(true);
    // Any other format value ends up as multipart.
    if (postFormat_ == RQURLEncodedPostFormat) {
      buildURLEncodedPostBody();
    } else {
      buildMultipartFormDataPostBody();
    }
  }
  RQHTTPRequest::buildPostBody();
}

void RQFormDataRequest::buildURLEncodedPostBody() {
  // Files cannot go into an URL-encoded form.
  if (fileData_ && fileData_->count() > 0) {
    // Changes the request itself, so postFormat() reports multipart from here on and later copies
    // inherit it.
    setPostFormat(RQMultipartFormDataPostFormat);
    buildMultipartFormDataPostBody();
    return;
  }
  addBuiltRequestHeader("Content-Type", "application/x-www-form-urlencoded; charset=" + charsetName());
  std::size_t count = postData_ ? postData_->count() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto entry = as<NSDictionary>(postData_->objectAtIndex(i));
    // The = and & added here stay unescaped, while those inside keys and values are escaped: a=1
    // and b=2&3 give a=1&b=2%263. Repeated keys are each written, in the order they were added.
    appendPostString(encodeURL(entryText(*entry, "key")) + "=" + encodeURL(entryText(*entry, "value")) +
                     (i + 1 < count ? "&" : ""));
  }
}

void RQFormDataRequest::buildMultipartFormDataPostBody() {
  // A new boundary for every body.
  std::string boundary = "0xKhTmLbOuNdArY-" + NSUUID::UUID()->UUIDString();
  addBuiltRequestHeader("Content-Type", "multipart/form-data; charset=" + charsetName() + "; boundary=" + boundary);
  // The leading line break belongs to the delimiter and not to the part before it. The first
  // delimiter has no part before it and is written without one.
  std::string separator = "\r\n--" + boundary + "\r\n";
  appendPostString("--" + boundary + "\r\n");

  std::size_t values = postData_ ? postData_->count() : 0;
  std::size_t parts = fileData_ ? fileData_->count() : 0;
  for (std::size_t i = 0; i < values; ++i) {
    auto entry = as<NSDictionary>(postData_->objectAtIndex(i));
    appendPostString("Content-Disposition: form-data; name=\"" + dispositionParameterText(entryText(*entry, "key")) +
                     "\"\r\n\r\n");
    appendPostString(entryText(*entry, "value"));
    // A separator goes out only if another part follows. With two values and one file, both values
    // are followed by one, and the file by the closing boundary.
    if (i + 1 < values || parts > 0) appendPostString(separator);
  }
  for (std::size_t i = 0; i < parts; ++i) {
    auto entry = as<NSDictionary>(fileData_->objectAtIndex(i));
    appendPostString("Content-Disposition: form-data; name=\"" + dispositionParameterText(entryText(*entry, "key")) +
                     "\"; filename=\"" + dispositionParameterText(entryText(*entry, "fileName")) + "\"\r\n");
    appendPostString("Content-Type: " + entryText(*entry, "contentType") + "\r\n\r\n");
    auto contents = entry->objectForKey("data");
    if (auto data = as<NSData>(contents)) {
      // Blob bytes are appended as they are, without passing through the string encoding.
      appendPostData(*data);
    } else if (contents) {
      appendPostDataFromFile(contents->description());
    }
    if (i + 1 < parts) appendPostString(separator);
  }
  // The two dashes after the boundary mark the end of the whole form.
  appendPostString("\r\n--" + boundary + "--\r\n");
}

// --- copies ---

std::shared_ptr<RQHTTPRequest> RQFormDataRequest::copyWithZone() const {
  auto copy = std::static_pointer_cast<RQFormDataRequest>(RQHTTPRequest::copyWithZone());
  // Each request gets lists of its own, so entries added to or removed from one do not change the
  // other.
  copy->setPostData(postData_ ? postData_->mutableCopy() : nullptr);
  copy->setFileData(fileData_ ? fileData_->mutableCopy() : nullptr);
  copy->setPostFormat(postFormat_);
  copy->setStringEncoding(stringEncoding_);
  // The constructor sets POST; this carries over a method chosen since, such as PUT.
  copy->setRequestMethod(requestMethod());
  // Parts go out through a temporary body file that this request removes
  // when it ends: the copy writes its own from the same parts.
  if (fileData_ && fileData_->count() > 0) copy->forgetBuiltBodyFile();
  return copy;
}
