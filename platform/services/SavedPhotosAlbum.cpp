/*
 * Writes a picture as a PNG file into a folder and reports the outcome to a completion. The public
 * function runs the whole save before it returns: the image is encoded, the folder is made, and
 * the bytes go into the first free numbered name. Each step that fails ends the save with an error
 * object, and a null error means success. Only the completion is put off, through the main
 * thread's queue.
 */
#include "platform/services/SavedPhotosAlbum.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/PerformRequests.h"

namespace {

NSErrorPtr writeError(const std::string& path, const std::string& reason) {
  return NSError::errorWithDomain(
      NSCocoaErrorDomain, NSFileWriteUnknownError,
      NSDictionary::withStringKeys(
          {{NSFilePathErrorKey, NSStr(path)},
           {NSLocalizedDescriptionKey, NSStr("The picture could not be saved (" + reason + ")")}}));
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped: if 4096 of
// 10000 are taken, the next call offers 5904 from offset 4096. Empty data succeeds without a
// write.
bool writeAll(int fd, const NSData& data) {
  std::size_t written = 0;
  while (written < data.length()) {
    ssize_t n = ::write(fd, data.bytes() + written, data.length() - written);
    // A signal that interrupts the call before anything was written is no failure; the same range
    // is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the bytes into a file of the folder whose name no file has yet;
// answers the error, or none.
NSErrorPtr writeNewFile(const std::string& folder, const NSData& data) {
  // The numbers give IMG_0001.png, IMG_0002.png and so on; four digits are a minimum, so 12345
  // gives IMG_12345.png.
  for (int number = 1; number < 100000; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.png", number);
    std::string path = folder + "/" + name;
    // O_EXCL makes the test for an existing file and its creation one step, so two savers cannot
    // both take the same name.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return writeError(path, std::strerror(errno));
    bool ok = writeAll(fd, data);
    int savedErrno = errno;
    // The close stands before && so that the descriptor is released even after a failed write; a
    // failing close also counts as a failed save.
    ok = ::close(fd) == 0 && ok;
    if (ok) return nullptr;
    ::unlink(path.c_str());
    return writeError(path, std::strerror(savedErrno ? savedErrno : EIO));
  }
  return writeError(folder, "no free file name");
}

NSErrorPtr save(const UIImagePtr& image) {
  std::string folder = UIImageSavedPhotosFolder();
  if (!image) return writeError(folder, "no picture");
  // Encoding comes before the folder is made, so a picture without a PNG form leaves no new folder
  // behind.
  auto png = UIImagePNGRepresentation(image);
  if (!png) return writeError(folder, "the picture has no PNG form");
  NSErrorPtr error;
  if (!NSFileManager::defaultManager()->createDirectoryAtPath(folder, true, nullptr, &error)) return error;
  return writeNewFile(folder, *png);
}

}  // namespace

std::string UIImageSavedPhotosFolder() {
  if (const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)) return configured;
  return std::string(g_get_home_dir()) + "/Pictures";
}

void UIImageWriteToSavedPhotosAlbum(const UIImagePtr& image, const id& completionTarget,
                                    UIImageSavedCompletion completion, void* contextInfo) {
  NSErrorPtr error = save(image);
  if (!completion) return;
  // The captured target is not used in the body; holding it keeps it alive until the completion
  // has run. The context is a bare pointer, which the caller must keep valid until then.
  performOnMainThread([image, completionTarget, completion = std::move(completion), error, contextInfo] {
    completion(image, error, contextInfo);
  }, false);
}
