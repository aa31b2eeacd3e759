// quorlin-adserver: the loopback ad server, and beside it the loopback
// content server (ContentServer.h), as a program, for running the
// application against them by hand or from scripts.
//
//   quorlin-adserver [--state-dir DIR] [--ad SCENARIO] [--page SCENARIO]
//                    [--page-answer url|invalid|errors|silent]
//                    [--refresh-rate SECONDS] [--content SCENARIO]
//
// It writes DIR/certificate.pem (its TLS certificate, made at start) and
// DIR/environment (shell assignments that point the application at both),
// prints the same assignments, then one line per request it receives
// ("http GET /pagead/imp?ad=1"), until it is interrupted. SCENARIO names
// are those of AdServerScenarios.h; the content server also takes
// "malformed".

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/adserver/AdServer.h"
#include "tools/adserver/AdServerScenarios.h"
#include "tools/adserver/ContentServer.h"

namespace {

int usage(const std::string& problem) {
  std::cerr << "quorlin-adserver: " << problem << "\n"
            << "usage: quorlin-adserver [--state-dir DIR] [--ad SCENARIO] [--page SCENARIO]\n"
            << "                        [--page-answer url|invalid|errors|silent] [--refresh-rate SECONDS]\n"
            << "                        [--content SCENARIO]\n"
            << "scenarios: ok, status:N, empty, slow:MS, broken, cut, never, creative:FIXTURE\n"
            << "           (the content server also: malformed)\n";
  return 2;
}

bool writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::filesystem::path stateDir = std::filesystem::current_path() / "adserver";
  std::string adScenario = "ok", pageScenario = "ok", pageAnswer = "url", refreshRate, contentScenario = "ok";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (i + 1 >= arguments.size()) return usage("missing value for " + option);
    const std::string& value = arguments[++i];
    if (option == "--state-dir") {
      stateDir = value;
    } else if (option == "--ad") {
      adScenario = value;
    } else if (option == "--page") {
      pageScenario = value;
    } else if (option == "--page-answer") {
      pageAnswer = value;
    } else if (option == "--refresh-rate") {
      refreshRate = value;
    } else if (option == "--content") {
      contentScenario = value;
    } else {
      return usage("unknown option " + option);
    }
  }

  // Signals are waited for below, so they must not end the process first.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  AdServer server;
  auto adAnswer = adServerScenario(adScenario, AdServer::htmlAd());
  if (!adAnswer) return usage("unknown ad scenario " + adScenario);
  // Whatever the scenario, a creative's answer as much as the normal ad's.
  if (!refreshRate.empty()) adAnswer->headers.emplace_back("X-Orma-Refresh-Rate", refreshRate);
  server.setAdResponse(*adAnswer);
  auto answer = adServerPageAnswer(pageAnswer);
  if (!answer) return usage("unknown page answer " + pageAnswer);
  AdServer::PageScript script;
  script.answer = *answer;
  server.setPageScript(script);
  if (pageScenario != "ok") {
    auto page = adServerScenario(pageScenario, server.normalSDKCorePage());
    if (!page) return usage("unknown page scenario " + pageScenario);
    server.setSDKCorePageResponse(*page);
  }

  ContentServer content;
  if (!content.setScenario(contentScenario)) return usage("unknown content scenario " + contentScenario);

  std::error_code error;
  std::filesystem::create_directories(stateDir, error);
  const auto certificate = std::filesystem::absolute(stateDir / "certificate.pem");
  const std::string environment = "QUORLIN_AD_SERVER_HOST=" + server.host() + "\n" +
                                  "QUORLIN_OPM_AD_SERVER_HOST=" + server.host() + "\n" +
                                  "QUORLIN_BAD_AD_REPORT_HOST=" + server.host() + "\n" +
                                  "QUORLIN_AD_EVENT_HOST=" + server.plainHost() + "\n" +
                                  "QUORLIN_AD_SCRIPT_HOST=" + server.plainHost() + "\n" +
                                  "QUORLIN_AD_EXCHANGE_HOST=" + server.plainHost() + "\n" +
                                  "QUORLIN_AD_SERVER_CERTIFICATE=" + certificate.string() + "\n" +
                                  "QUORLIN_CONTENT_SERVER_HOST=" + content.host() + "\n";
  if (!writeFile(certificate, server.certificatePEM()) || !writeFile(stateDir / "environment", environment)) {
    std::cerr << "quorlin-adserver: cannot write to " << stateDir << "\n";
    return 1;
  }
  server.setRequestObserver([](const AdServer::RecordedRequest& recorded) {
    std::printf("%s %s %s\n", recorded.secure ? "https" : "http", recorded.request.method.c_str(),
                recorded.request.target.c_str());
    std::fflush(stdout);
  });
  std::printf("%sready\n", environment.c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  return 0;
}
