#include "platform/services/internal/MailProgram.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

// A file name of the attachment's own name, kept inside its folder.
std::string safeFileName(std::string name) {
  std::replace(name.begin(), name.end(), '/', '_');
  if (name.empty() || name == "." || name == "..") return "Attachment";
  return name;
}

constexpr const char* kFolderPrefix = "quorlin-mail-";
// A mail program reads the attachments when the person sends the message,
// which may be long after the hand-off; a day later they are taken away.
constexpr auto kFolderLifetime = std::chrono::hours(24);

// The attachment folders of earlier hand-offs that are older than a day.
void removeOldFolders() {
  std::error_code error;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : std::filesystem::directory_iterator(NSTemporaryDirectory(), error)) {
    if (!entry.path().filename().string().starts_with(kFolderPrefix) || !entry.is_directory(error)) continue;
    const auto written = entry.last_write_time(error);
    if (!error && now - written > kFolderLifetime) std::filesystem::remove_all(entry.path(), error);
  }
}

struct WrittenAttachments {
  std::string folder;
  std::vector<std::string> paths;
};

// Each attachment in a numbered folder of its own, so two of one name both
// arrive. Nothing (and no folder left) when one cannot be written.
std::optional<WrittenAttachments> writeAttachments(const std::vector<MFMailAttachment>& attachments) {
  const std::string pattern =
      stringByAppendingPathComponent(NSTemporaryDirectory(), std::string(kFolderPrefix) + "XXXXXX");
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back('\0');
  if (!g_mkdtemp(folder.data())) return std::nullopt;
  WrittenAttachments written{folder.data(), {}};
  auto files = NSFileManager::defaultManager();
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    const std::string own = stringByAppendingPathComponent(written.folder, std::to_string(i + 1));
    const std::string path = stringByAppendingPathComponent(own, safeFileName(attachments[i].fileName));
    const auto& data = attachments[i].data;
    if (!files->createDirectoryAtPath(own, true) ||
        !files->createFileAtPath(path, data ? data.get() : NSData::dataWithString("").get())) {
      files->removeItemAtPath(written.folder);
      return std::nullopt;
    }
    written.paths.push_back(path);
  }
  return written;
}

// Every part of the message goes in one "mailto:" address with each value
// percent-encoded: an address such as "--utf8" or "--" can never be taken
// for an option. The attachments are our own absolute paths.
std::vector<std::string> commandLine(const MailMessage& message, const std::vector<std::string>& files) {
  std::vector<std::string> line{"xdg-email", "--utf8"};
  for (const auto& file : files) {
    line.push_back("--attach");
    line.push_back(file);
  }
  line.push_back(mailtoURL(message)->absoluteString());
  return line;
}

struct Waiting {
  std::string folder;
  std::function<void(bool)> finished;
};

void mailProgramEnded(GPid pid, gint status, gpointer data) {
  std::unique_ptr<Waiting> waiting(static_cast<Waiting*>(data));
  g_spawn_close_pid(pid);
  const bool taken = g_spawn_check_wait_status(status, nullptr);
  if (!taken) NSFileManager::defaultManager()->removeItemAtPath(waiting->folder);
  waiting->finished(taken);
}

}  // namespace

void handToMailProgram(const MailMessage& message, const std::vector<MFMailAttachment>& attachments,
                       std::function<void(bool taken)> finished) {
  removeOldFolders();
  auto written = writeAttachments(attachments);
  if (!written) {
    finished(false);
    return;
  }
  const auto line = commandLine(message, written->paths);
  std::vector<gchar*> argv;
  for (const auto& word : line) argv.push_back(const_cast<gchar*>(word.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
  if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &pid, nullptr)) {
    NSFileManager::defaultManager()->removeItemAtPath(written->folder);
    finished(false);
    return;
  }
  g_child_watch_add(pid, mailProgramEnded, new Waiting{written->folder, std::move(finished)});
}
