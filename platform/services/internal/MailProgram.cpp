#include "platform/services/internal/MailProgram.h"

#include <glib.h>

#include <algorithm>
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

// Each attachment in a numbered folder of its own, so two of one name both
// arrive. Nothing when one cannot be written.
std::optional<std::vector<std::string>> writeAttachments(const std::vector<MFMailAttachment>& attachments) {
  const std::string pattern = stringByAppendingPathComponent(NSTemporaryDirectory(), "quorlin-mail-XXXXXX");
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back('\0');
  if (!g_mkdtemp(folder.data())) return std::nullopt;
  auto files = NSFileManager::defaultManager();
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    const std::string own = stringByAppendingPathComponent(folder.data(), std::to_string(i + 1));
    const std::string path = stringByAppendingPathComponent(own, safeFileName(attachments[i].fileName));
    const auto& data = attachments[i].data;
    if (!files->createDirectoryAtPath(own, true) ||
        !files->createFileAtPath(path, data ? data.get() : NSData::dataWithString("").get())) {
      return std::nullopt;
    }
    paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> commandLine(const MailMessage& message, const std::vector<std::string>& files) {
  std::vector<std::string> line{"xdg-email", "--utf8"};
  auto add = [&](const char* option, const std::string& value) {
    line.push_back(option);
    line.push_back(value);
  };
  for (const auto& address : message.ccRecipients) add("--cc", address);
  for (const auto& address : message.bccRecipients) add("--bcc", address);
  if (!message.subject.empty()) add("--subject", message.subject);
  if (!message.body.empty()) add("--body", message.body);
  for (const auto& file : files) add("--attach", file);
  line.insert(line.end(), message.toRecipients.begin(), message.toRecipients.end());
  return line;
}

struct Waiting {
  std::function<void(bool)> finished;
};

void mailProgramEnded(GPid pid, gint status, gpointer data) {
  std::unique_ptr<Waiting> waiting(static_cast<Waiting*>(data));
  g_spawn_close_pid(pid);
  waiting->finished(g_spawn_check_wait_status(status, nullptr));
}

}  // namespace

void handToMailProgram(const MailMessage& message, const std::vector<MFMailAttachment>& attachments,
                       std::function<void(bool taken)> finished) {
  auto files = writeAttachments(attachments);
  if (!files) {
    finished(false);
    return;
  }
  const auto line = commandLine(message, *files);
  std::vector<gchar*> argv;
  for (const auto& word : line) argv.push_back(const_cast<gchar*>(word.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
  if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &pid, nullptr)) {
    finished(false);
    return;
  }
  g_child_watch_add(pid, mailProgramEnded, new Waiting{std::move(finished)});
}
