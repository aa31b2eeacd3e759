/*
 * Chooses the validator of a response and stores it as the whole content of a file named after the
 * part. Recording an empty validator removes that file, so an older one cannot outlive the part's
 * new content.
 */
#include "http/PartialDownloadValidator.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

std::string validatorFileOf(const std::string& partPath) { return partPath + ".validator"; }

std::string validatorHeaderText(const NSDictionary& headers, const char* name) {
  auto value = headers.objectForKey(name);
  return value ? value->description() : std::string();
}

}  // namespace

std::string resumeValidatorOfResponse(const NSDictionary& responseHeaders) {
  std::string tag = validatorHeaderText(responseHeaders, "Etag");
  // Looks for "W/" at position 0 only: W/"abc" falls through to the date, "abc" in quotes is
  // returned.
  if (!tag.empty() && tag.rfind("W/", 0) != 0) return tag;
  return validatorHeaderText(responseHeaders, "Last-Modified");
}

void recordPartValidator(const std::string& partPath, const std::string& validator) {
  if (validator.empty()) {
    forgetPartValidator(partPath);
    return;
  }
  std::ofstream(validatorFileOf(partPath), std::ios::binary | std::ios::trunc) << validator;
}

std::string partValidator(const std::string& partPath) {
  std::ifstream in(validatorFileOf(partPath), std::ios::binary);
  // A file that cannot be opened yields no characters, so the result is empty without a separate
  // check.
  std::string validator{std::istreambuf_iterator<char>(in), {}};
  // A header value never spans lines.
  if (validator.find_first_of("\r\n") != std::string::npos) return {};
  return validator;
}

void forgetPartValidator(const std::string& partPath) {
  std::error_code ignored;
  // The error_code overload does not throw for file system errors, and a missing file is fine
  // here.
  std::filesystem::remove(validatorFileOf(partPath), ignored);
}
