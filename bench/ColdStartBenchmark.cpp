// The application's cold start, from launching its executable to the article
// list drawn, beside the start of a bare GTK program launched the same way
// (goal: the application under 300 ms).
//
// What is timed: every run spawns a new process, and the clock runs from just
// before posix_spawn until the program says that its first frame is on disk.
// The application is launched as `Quorlin --tour <folder> --touches <file>`
// with a tour of one step, "shot list": once launched, the tour player draws
// the key window (the navigation bar over the article list of every
// category) into an image surface, writes it as 01-list.png and only then
// prints "tour: screenshot <path>"; the arrival of that line ends the time.
// The bare program (bench/bare/BareGtkFrame.cpp: GTK started, one frame of a
// window with a line of text drawn into an image surface) prints
// "frame: <path>" after writing its PNG. The process's exit is timed apart.
//
// Where the application's time goes is read from the lines it already logs:
// its log (standard error, flushed line by line) and the tour's lines
// (standard output, flushed too) share one pipe, so they arrive in order, and
// each phase below ends when the first line holding its text arrives after
// the previous phase ended.
//
// Headless: both programs are launched without DISPLAY and WAYLAND_DISPLAY.
// GTK then cannot start; the application draws with cairo and pango alone
// and starts no web engine process. When the benchmark itself has a display
// (xvfb-run -a ./ColdStartBenchmark), both are launched again with it: the
// bare program starts GTK there, and the application starts GTK and its
// shared web engine process once it has launched, and loads the ad server's
// page that builds the ad requests there, which must not delay the first
// frame.
//
// "Cold" means a new process: the files the programs read are in the page
// cache after the first, uncounted launch of each.
//
// The first banner of a run (with a display only): the application is
// launched with the loopback ad server of this benchmark and a tour that
// opens the first article one second after launch, and again three seconds
// after (as a person who looks at the list first), and
// then, back in the list, the second article. The first banner is timed from
// the tour's line of the tap that opens the article to the line that says its
// ad was received; the second, warm, the same way. Beside it, interleaved run
// by run, a bare WebKit program (bench/bare/BareWebKitLoad.cpp) is launched
// the same way and loads one page of the same server: its first load, timed
// from its line before the load to its line after, starts its web process as
// a new program's first page does. The ratio of the medians is printed
// (goal: the first banner within 1.5 times the bare first load, the warm
// banner under 150 ms).
//
// Run from build/bench/: ./ColdStartBenchmark [runs [application]]; the
// application is this build's unless another executable is given, to compare
// two builds on the same machine.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tools/adserver/AdServer.h"

extern char** environ;

namespace {

constexpr double kGoalSeconds = 0.3;
constexpr int kDefaultRuns = 15;
constexpr double kLaunchDeadlineSeconds = 20;

// The phases of the application's start, each ended by the first line that
// holds its text; in the order the application logs them.
struct Phase {
  const char* name;
  const char* endsAt;
};
const Phase kPhases[] = {
    {"process start, libraries loaded, main", "目录创建"},
    {"documents folder", "/Documents"},
    {"window, list controller, its view loaded", "self.contentTypeId="},
    {"orientation read, catalogue asked for", "contentTypeId="},
    // The next line, whatever it says: the orientation, read again as the
    // list's view appears.
    {"catalogue read, list filled", ""},
    // What the application does once launched, before the first frame,
    // falls in here too: the observers of its launch run first.
    {"launch observers, layout, drawing, PNG written", "tour: screenshot"},
};
constexpr std::size_t kPhaseCount = sizeof kPhases / sizeof kPhases[0];

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Line {
  double at;
  std::string text;
};

struct Launch {
  double firstFrame = 0;  // seconds from the spawn to the line that says the frame is written
  double exited = 0;      // seconds from the spawn to the process's end
  std::vector<Line> lines;
};

// The environment of this program, without a display when `headless`, with
// the application's home in the benchmark's own folder.
std::vector<std::string> childEnvironment(bool headless, const std::string& home) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    if (headless && (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY="))) continue;
    if (variable.starts_with("QUORLIN_HOME=")) continue;
    variables.push_back(variable);
  }
  variables.push_back("QUORLIN_HOME=" + home);
  return variables;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Launches the program with both of its output streams on one pipe, and
// times it until a line holding `frameLine` arrives and until it ends.
std::optional<Launch> launch(std::vector<std::string> arguments, std::vector<std::string> environment,
                             const std::string& frameLine, double deadlineSeconds = kLaunchDeadlineSeconds) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  auto argv = pointersTo(arguments);
  auto envp = pointersTo(environment);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    std::fprintf(stderr, "cannot launch %s: %s\n", argv[0], std::strerror(spawned));
    return std::nullopt;
  }

  // Its end is told by waitpid, not by the pipe: processes it started (the
  // web engine's) may hold the pipe open after it has gone.
  Launch result;
  std::string pending;
  char buffer[4096];
  int status = 0;
  const int exitWatch = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (exitWatch < 0) {
    std::fprintf(stderr, "cannot watch the end of %s: %s\n", argv[0], std::strerror(errno));
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(pipeEnds[0]);
    return std::nullopt;
  }
  pollfd watched[2] = {{pipeEnds[0], POLLIN, 0}, {exitWatch, POLLIN, 0}};
  // Reads what the pipe holds; false at its end.
  auto readArrived = [&] {
    const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
    const double at = secondsSince(start);
    if (count <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(count));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      result.lines.push_back({at, pending.substr(0, end)});
      if (result.firstFrame == 0 && result.lines.back().text.find(frameLine) != std::string::npos) {
        result.firstFrame = at;
      }
      pending.erase(0, end + 1);
    }
    return true;
  };
  while (result.exited == 0) {
    const double left = deadlineSeconds - secondsSince(start);
    if (left <= 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    if (poll(watched, 2, static_cast<int>(left * 1000) + 1) <= 0) continue;
    // The pipe first: what the program wrote comes before its end.
    if (watched[0].revents != 0 && !readArrived()) watched[0].fd = -1;  // poll ignores it from now on
    if (watched[0].revents == 0 && watched[1].revents != 0 && waitpid(pid, &status, 0) == pid) {
      result.exited = secondsSince(start);
    }
  }
  close(exitWatch);
  close(pipeEnds[0]);
  if (result.firstFrame == 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not draw its frame (exit status %d); its output:\n", argv[0], status);
    for (const auto& line : result.lines) std::fprintf(stderr, "  %s\n", line.text.c_str());
    return std::nullopt;
  }
  return result;
}

// Each phase's length in one launch, in seconds; none when a line is missing.
std::optional<std::vector<double>> phasesOf(const Launch& launched) {
  std::vector<double> lengths;
  double previous = 0;
  std::size_t next = 0;
  for (const Phase& phase : kPhases) {
    while (next < launched.lines.size() && launched.lines[next].text.find(phase.endsAt) == std::string::npos) ++next;
    if (next == launched.lines.size()) return std::nullopt;
    lengths.push_back(launched.lines[next].at - previous);
    previous = launched.lines[next].at;
    ++next;
  }
  return lengths;
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double position = q * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(position);
  const std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (position - static_cast<double>(below));
}

double ms(double seconds) { return seconds * 1000; }

void printRow(const char* name, const std::vector<double>& values) {
  std::printf("  %-44s %8.1f %8.1f %8.1f %8.1f %8.1f\n", name, ms(quantile(values, 0.5)), ms(quantile(values, 0)),
              ms(quantile(values, 0.25)), ms(quantile(values, 0.75)), ms(quantile(values, 1)));
}

void printHeader(const char* title) {
  std::printf("\n%s\n  %-44s %8s %8s %8s %8s %8s\n", title, "ms", "median", "min", "p25", "p75", "max");
}

struct Program {
  const char* name;
  std::vector<std::string> arguments;
  std::string frameLine;
};

struct Timings {
  std::vector<double> firstFrame;
  std::vector<double> exited;
  std::vector<std::vector<double>> phases;  // per phase, one length per run
};

// One uncounted launch to fill the page cache, then `runs` counted ones.
std::optional<Timings> time(const Program& program, const std::vector<std::string>& environment, int runs) {
  if (!launch(program.arguments, environment, program.frameLine)) return std::nullopt;
  Timings timings;
  timings.phases.resize(kPhaseCount);
  for (int run = 0; run < runs; ++run) {
    auto launched = launch(program.arguments, environment, program.frameLine);
    if (!launched) return std::nullopt;
    timings.firstFrame.push_back(launched->firstFrame);
    timings.exited.push_back(launched->exited);
    if (auto phases = phasesOf(*launched)) {
      for (std::size_t i = 0; i < kPhaseCount; ++i) timings.phases[i].push_back((*phases)[i]);
    }
  }
  return timings;
}

bool report(const char* title, const Program& application, const Program& bare,
            const std::vector<std::string>& environment, int runs) {
  auto app = time(application, environment, runs);
  auto baseline = time(bare, environment, runs);
  if (!app || !baseline) return false;
  printHeader(title);
  printRow("application: launch to article list drawn", app->firstFrame);
  printRow("bare GTK program: launch to frame drawn", baseline->firstFrame);
  printRow("application: launch to exit", app->exited);
  printRow("bare GTK program: launch to exit", baseline->exited);
  const double median = quantile(app->firstFrame, 0.5);
  std::printf("  goal: list drawn under %.0f ms: %s (median %.1f ms; the bare GTK program's frame: %.1f ms)\n",
              ms(kGoalSeconds), median < kGoalSeconds ? "met" : "NOT met", ms(median),
              ms(quantile(baseline->firstFrame, 0.5)));
  if (app->phases[0].size() != app->firstFrame.size()) {
    std::printf("  (phases not shown: a line that ends one was not logged in every run)\n");
    return true;
  }
  std::printf("  where the application's time goes, by the lines it logs:\n");
  for (std::size_t i = 0; i < kPhaseCount; ++i) printRow(kPhases[i].name, app->phases[i]);
  return true;
}

// --- the first banner of a run ---

constexpr double kBannerDeadlineSeconds = 120;
constexpr double kFirstBannerGoalRatio = 1.5;
constexpr double kWarmBannerGoalSeconds = 0.15;
const char* const kFirstArticleTap = "tour: tap at (160, 86)";
const char* const kSecondArticleTap = "tour: tap at (160, 130)";
const char* const kAdReceived = "Received ad successfully";

// Seconds from the first line holding `from` to the first later line holding
// `to`; none when either is missing.
std::optional<double> between(const Launch& launched, const std::string& from, const std::string& to) {
  auto line = launched.lines.begin();
  while (line != launched.lines.end() && line->text.find(from) == std::string::npos) ++line;
  if (line == launched.lines.end()) return std::nullopt;
  const double started = line->at;
  while (line != launched.lines.end() && line->text.find(to) == std::string::npos) ++line;
  if (line == launched.lines.end()) return std::nullopt;
  return line->at - started;
}

// The variables that point the application at the ad server, its
// certificate written into the folder.
std::vector<std::string> adServerEnvironment(const AdServer& server, const std::filesystem::path& folder) {
  const std::string certificate = folder / "certificate.pem";
  std::ofstream(certificate) << server.certificatePEM();
  return {"QUORLIN_AD_SERVER_HOST=" + server.host(),          "QUORLIN_OPM_AD_SERVER_HOST=" + server.host(),
          "QUORLIN_BAD_AD_REPORT_HOST=" + server.host(),      "QUORLIN_AD_EVENT_HOST=" + server.plainHost(),
          "QUORLIN_AD_SCRIPT_HOST=" + server.plainHost(),     "QUORLIN_AD_EXCHANGE_HOST=" + server.plainHost(),
          "QUORLIN_AD_SERVER_CERTIFICATE=" + certificate};
}

bool reportFirstBanner(const std::string& executable, const std::filesystem::path& folder,
                       std::vector<std::string> environment, int runs, int secondsToTap) {
  AdServer server;
  for (auto& variable : adServerEnvironment(server, folder)) environment.push_back(std::move(variable));
  const std::string touches = folder / "two-articles.tour";
  std::ofstream(touches) << "wait " << secondsToTap << "\ntap 160 86\nuntil 60 " << kAdReceived
                         << "\nwait 1\ntap 30 42\nwait 1\ntap 160 130\nuntil 60 " << kAdReceived << "\n";
  const std::vector<std::string> application = {executable, "--tour", folder / "banner-tour", "--touches", touches};
  const std::vector<std::string> bare = {BARE_WEBKIT_LOAD_EXECUTABLE,
                                         "http://" + server.plainHost() + AdServer::kLandingPath};

  std::vector<double> firstBanner, warmBanner, bareLoad;
  // One uncounted launch of each fills the page cache.
  for (int run = -1; run < runs; ++run) {
    auto app = launch(application, environment, "tour: done", kBannerDeadlineSeconds);
    auto page = launch(bare, environment, "load: finished", kBannerDeadlineSeconds);
    if (!app || !page) return false;
    auto first = between(*app, kFirstArticleTap, kAdReceived);
    auto warm = between(*app, kSecondArticleTap, kAdReceived);
    auto load = between(*page, "load: start", "load: finished");
    if (!first || !warm || !load) {
      std::fprintf(stderr, "a banner or the bare page did not load in run %d\n", run + 1);
      return false;
    }
    if (run < 0) continue;
    firstBanner.push_back(*first);
    warmBanner.push_back(*warm);
    bareLoad.push_back(*load);
  }
  const std::string title = "The first banner of a run, its article opened " + std::to_string(secondsToTap) +
                            " s after launch: from the tap to its ad received";
  printHeader(title.c_str());
  printRow("application: first banner (cold)", firstBanner);
  printRow("bare WebKit program: first page load", bareLoad);
  printRow("application: second banner (warm)", warmBanner);
  const double ratio = quantile(firstBanner, 0.5) / quantile(bareLoad, 0.5);
  std::printf("  first banner / bare first load (medians): %.2f, goal within %.1f: %s\n", ratio,
              kFirstBannerGoalRatio, ratio <= kFirstBannerGoalRatio ? "met" : "NOT met");
  std::printf("  warm banner under %.0f ms: %s (median %.1f ms)\n", ms(kWarmBannerGoalSeconds),
              quantile(warmBanner, 0.5) < kWarmBannerGoalSeconds ? "met" : "NOT met", ms(quantile(warmBanner, 0.5)));
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : kDefaultRuns;
  if (runs < 1 || argc > 3) {
    std::fprintf(stderr, "usage: %s [runs [application]]\n", argv[0]);
    return 2;
  }
  const std::string executable = argc > 2 ? argv[2] : QUORLIN_APP_EXECUTABLE;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quorlin-coldstart-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string touches = folder / "list-only.tour";
  std::ofstream(touches) << "shot list\n";

  const Program application{
      "application", {executable, "--tour", folder / "tour", "--touches", touches}, "tour: screenshot"};
  const Program bare{"bare GTK program", {BARE_GTK_FRAME_EXECUTABLE, folder / "bare.png"}, "frame: "};

  std::printf("Cold start of %s, %d runs each after one uncounted launch; times in ms from the spawn\n",
              executable.c_str(), runs);
  const std::string home = folder / "home";
  bool ok = report("Without a display (no DISPLAY: no GTK, no web engine process)", application, bare,
                   childEnvironment(true, home), runs);
  const char* display = std::getenv("DISPLAY");
  if (ok && display && *display) {
    const std::string title = std::string("With the display ") + display +
                              " (GTK can start; the application starts its shared web engine once launched)";
    ok = report(title.c_str(), application, bare, childEnvironment(false, home), runs) &&
         reportFirstBanner(executable, folder, childEnvironment(false, home), runs, 1) &&
         reportFirstBanner(executable, folder, childEnvironment(false, home), runs, 3);
  } else if (ok) {
    std::printf("\n(no display here: run under xvfb-run -a to time the start with GTK and the web engine too)\n");
  }
  std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
