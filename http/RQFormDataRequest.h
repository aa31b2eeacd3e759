#pragma once
// A POST request whose body is a form: named values, and named files or
// blobs with a file name and a content type. The form goes out URL-encoded
// or as multipart; any file or blob forces multipart, and then the body is
// written to a file on disk piece by piece and sent from there.

#include <memory>
#include <optional>
#include <string>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSStringEncoding.h"

enum RQPostFormat : int {
  RQMultipartFormDataPostFormat = 0,
  RQURLEncodedPostFormat = 1,
};

class RQFormDataRequest : public RQHTTPRequest {
 public:
  explicit RQFormDataRequest(NSURLPtr url);
  NS_DECLARE_CLASS(RQFormDataRequest)

  static std::shared_ptr<RQFormDataRequest> requestWithURL(NSURLPtr url);

  // Values: the text of `value` (its description) under `key`; a nil value
  // adds nothing. Setting a key first removes every value under it.
  void addPostValue(const id& value, const std::string& key);
  void setPostValue(const id& value, const std::string& key);

  // Files, read when the body is built. A path where no file is fails the
  // request at once (the part is still recorded). Without a file name the
  // path's last component is used; without a content type, the type of its
  // extension. Setting a key first removes every part under it.
  void addFile(const std::string& path, const std::string& key) { addFile(path, std::nullopt, std::nullopt, key); }
  void addFile(const std::string& path, std::optional<std::string> fileName, std::optional<std::string> contentType,
               const std::string& key);
  void setFile(const std::string& path, const std::string& key) { setFile(path, std::nullopt, std::nullopt, key); }
  void setFile(const std::string& path, std::optional<std::string> fileName, std::optional<std::string> contentType,
               const std::string& key);

  // Blobs: "file" as file name unless one is given, and
  // "application/octet-stream" without a content type. `data` is NSData, or
  // a path (an NSString) read when the body is built.
  void addData(const id& data, const std::string& key) { addData(data, "file", std::nullopt, key); }
  void addData(const id& data, const std::string& fileName, std::optional<std::string> contentType,
               const std::string& key);
  void setData(const id& data, const std::string& key) { setData(data, "file", std::nullopt, key); }
  void setData(const id& data, const std::string& fileName, std::optional<std::string> contentType,
               const std::string& key);

  std::shared_ptr<NSMutableArray> postData() const { return postData_; }
  void setPostData(std::shared_ptr<NSMutableArray> entries) { postData_ = std::move(entries); }
  std::shared_ptr<NSMutableArray> fileData() const { return fileData_; }
  void setFileData(std::shared_ptr<NSMutableArray> entries) { fileData_ = std::move(entries); }
  int postFormat() const { return postFormat_; }
  void setPostFormat(int format) { postFormat_ = format; }
  NSStringEncoding stringEncoding() const { return stringEncoding_; }
  void setStringEncoding(NSStringEncoding encoding) { stringEncoding_ = encoding; }

  // Percent-escapes the text in `stringEncoding`, including every URL
  // delimiter; the empty string when the text cannot be written in it.
  std::string encodeURL(const std::string& text) const;
  void appendPostString(const std::string& text);

  void buildPostBody() override;
  void buildURLEncodedPostBody();
  void buildMultipartFormDataPostBody();

  std::shared_ptr<RQHTTPRequest> copyWithZone() const override;

 protected:
  std::shared_ptr<RQHTTPRequest> makeRequestOfOwnClass(NSURLPtr url) const override;

 private:
  static void removeEntriesWithKey(const std::shared_ptr<NSMutableArray>& entries, const std::string& key);
  std::string charsetName() const;
  // The key of the first entry with a text `stringEncoding` cannot hold.
  std::optional<std::string> fieldNotWritableInEncoding() const;

  std::shared_ptr<NSMutableArray> postData_;
  std::shared_ptr<NSMutableArray> fileData_;
  int postFormat_ = RQURLEncodedPostFormat;
  NSStringEncoding stringEncoding_ = NSUTF8StringEncoding;
};
