/*
 * Writes a user-dirs.dirs file in a temporary configuration folder and makes GLib read it again.
 */
#include "tests/support/services/PicturesFolder.h"

#include <glib.h>

#include <cstdlib>
#include <fstream>

namespace {

// A function-local static is ready even when the header's constant calls in here during static
// initialization, before main.
std::string& configurationFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

bool moveDesktopConfigurationToTemporaryFolder() {
  if (!configurationFolder().empty()) return true;
  gchar* made = g_dir_make_tmp("quorlin-desktop-XXXXXX", nullptr);
  if (!made) return false;
  configurationFolder() = made;
  g_free(made);
  setenv("XDG_CONFIG_HOME", configurationFolder().c_str(), 1);
  pointPicturesFolderAt(configurationFolder() + "/Pictures");
  return true;
}

void pointPicturesFolderAt(const std::string& path) {
  std::ofstream(configurationFolder() + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << path << "\"\n";
  g_reload_user_special_dirs_cache();
}
