// The application's entry. Plain runs hand control to the application main
// loop with the delegate class, as the system would; when a display is
// present the window is shown there. "--tour <folder>" plays a tour of
// simulated touches instead (the built-in one, or the file given with
// "--touches <file>") and writes a screenshot of each screen into the folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/TourPlayer.h"
#include "app/TourScript.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace {
const char* const kDelegateClassName = "BannerExampleAppDelegate";

struct Options {
  std::string tourFolder;
  std::string touchesFile;
  bool tour = false;
};

void printUsage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--tour <folder> [--touches <file>]]\n"
               "  --tour <folder>    play a tour and write its screenshots into the folder\n"
               "  --touches <file>   the tour's steps (wait, tap, drag, shot), instead of the built-in tour\n",
               program);
}

bool parseOptions(int argc, char* argv[], Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--tour" || arg == "--touches") && i + 1 < argc) {
      (arg == "--tour" ? options->tourFolder : options->touchesFile) = argv[++i];
      options->tour = options->tour || arg == "--tour";
    } else {
      return false;
    }
  }
  return options->touchesFile.empty() || options->tour;
}

int playTour(const Options& options) {
  std::string script = defaultTourScript(UIScreen::mainScreen()->bounds().size.height);
  if (!options.touchesFile.empty()) {
    NSErrorPtr error;
    auto data = NSData::dataWithContentsOfFile(options.touchesFile, &error);
    if (!data) {
      auto reason = error ? error->underlyingError() : nullptr;
      std::fprintf(stderr, "cannot read the tour file %s: %s\n", options.touchesFile.c_str(),
                   reason ? reason->localizedDescription().c_str() : "unreadable");
      return 1;
    }
    script.assign(reinterpret_cast<const char*>(data->bytes()), data->length());
  }
  std::string error;
  auto steps = parseTourScript(script, &error);
  if (!steps) {
    std::fprintf(stderr, "%s: %s\n", options.touchesFile.c_str(), error.c_str());
    return 1;
  }
  if (!UIApplicationLaunch(nullptr, kDelegateClassName)) return 1;
  TourPlayer player(options.tourFolder);
  return player.play(*steps) ? 0 : 1;
}
}  // namespace

int main(int argc, char* argv[]) {
  if (!applicationHomeIfKnown()) {
    std::fprintf(stderr, "%s: cannot start. %s\n", argv[0], applicationHomeMissingMessage().c_str());
    return 1;
  }
  Options options;
  if (!parseOptions(argc, argv, &options)) {
    printUsage(argv[0]);
    return 2;
  }
  if (options.tour) return playTour(options);

  // Shown on the display when there is one; off screen otherwise.
  NSNotificationCenter::defaultCenter()->addObserverForName(
      UIApplicationDidFinishLaunchingNotification, nullptr, [](const NSNotificationPtr&) {
        if (UIWindow* window = UIWindow::keyWindow()) window->showOnDisplay();
      });
  return UIApplicationMain(argc, argv, nullptr, kDelegateClassName);
}
