// The evaluator program of proxy auto-configuration scripts: reads from its
// standard input a line with the URL, a line with the host and then the
// script, runs FindProxyForURL(url, host) and writes the answer on its
// standard output. The URL comes on the input, not as an argument, because
// every local user can read a program's arguments. Exit status 0 with an
// answer; 1 on wrong use; 2 when the script throws or gives no text; 3 when
// the script runs out of memory. Its one argument is the memory the script
// may take, in bytes, beyond the engine's own: allocations past it fail.
// The program that starts it limits its time.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <jsc/jsc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/net/pacevaluator/ProxyScriptHelpers.h"

namespace {

std::string addressText(const sockaddr* address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  return text;
}

// The system resolver's first IPv4 address for the name; "" for none.
char* resolveHost(const char* host, gpointer) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  std::string address;
  if (host && getaddrinfo(host, nullptr, &hints, &found) == 0 && found) address = addressText(found->ai_addr);
  if (found) freeaddrinfo(found);
  return g_strdup(address.c_str());
}

// The first IPv4 address of an interface that is up and not the loopback.
char* myAddress(gpointer) {
  ifaddrs* interfaces = nullptr;
  std::string address = "127.0.0.1";
  if (getifaddrs(&interfaces) == 0) {
    for (ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
      if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
      std::string text = addressText(entry->ifa_addr);
      if (text.rfind("127.", 0) != 0) {
        address = text;
        break;
      }
    }
    freeifaddrs(interfaces);
  }
  return g_strdup(address.c_str());
}

int failWith(JSCContext* context, const char* what) {
  JSCException* exception = jsc_context_get_exception(context);
  const char* message = exception ? jsc_exception_get_message(exception) : "";
  std::fprintf(stderr, "%s%s%s\n", what, exception ? ": " : "", message);
  // The engine's own error when an allocation fails under the memory bound.
  return message && std::strstr(message, "Out of memory") ? 3 : 2;
}

bool evaluate(JSCContext* context, const std::string& code) {
  JSCValue* result = jsc_context_evaluate(context, code.data(), static_cast<gssize>(code.size()));
  if (result) g_object_unref(result);
  return jsc_context_get_exception(context) == nullptr;
}

// The data the process has mapped so far (what RLIMIT_DATA weighs), in bytes.
std::optional<rlim_t> dataInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmData:", 0) == 0) return static_cast<rlim_t>(std::strtoull(line.c_str() + 7, nullptr, 10)) << 10;
  }
  return std::nullopt;
}

// The script may map `budget` bytes beyond what the engine mapped for itself.
bool limitScriptMemory(rlim_t budget) {
  auto inUse = dataInUse();
  if (!inUse) return false;
  const rlimit bound{*inUse + budget, *inUse + budget};
  return setrlimit(RLIMIT_DATA, &bound) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url, host;
  char* end = nullptr;
  const unsigned long long budget = argc == 2 ? std::strtoull(argv[1], &end, 10) : 0;
  if (budget == 0 || *end != '\0' || !std::getline(std::cin, url) || !std::getline(std::cin, host)) {
    std::fprintf(stderr, "usage: %s memory-bytes < (url, host, each on a line of its own, then the script)\n",
                 argv[0]);
    return 1;
  }
  std::string script((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());

  // The engine keeps typed arrays and strings in cages it reserves whole at
  // its start, where growth inside would escape the memory bound: without
  // them, what the script takes is mapped as it is taken, and counted. The
  // engine says so on its error output, which is no news here.
  g_setenv("GIGACAGE_ENABLED", "0", TRUE);
  int errorOutput = dup(STDERR_FILENO);
  int nothing = open("/dev/null", O_WRONLY);
  dup2(nothing, STDERR_FILENO);
  JSCContext* context = jsc_context_new();
  dup2(errorOutput, STDERR_FILENO);
  close(nothing);
  close(errorOutput);
  if (!limitScriptMemory(budget)) {
    std::fprintf(stderr, "The script's memory could not be limited\n");
    return 1;
  }

  JSCValue* resolve =
      jsc_value_new_function(context, "__quorlinResolve", G_CALLBACK(resolveHost), nullptr, nullptr, G_TYPE_STRING, 1,
                             G_TYPE_STRING);
  jsc_context_set_value(context, "__quorlinResolve", resolve);
  JSCValue* mine =
      jsc_value_new_function(context, "__quorlinMyAddress", G_CALLBACK(myAddress), nullptr, nullptr, G_TYPE_STRING, 0);
  jsc_context_set_value(context, "__quorlinMyAddress", mine);

  if (!evaluate(context, kProxyScriptHelpers)) return failWith(context, "The helper functions failed");
  if (!evaluate(context, script)) return failWith(context, "The script failed");

  JSCValue* find = jsc_context_get_value(context, "FindProxyForURL");
  if (!find || !jsc_value_is_function(find)) return failWith(context, "The script defines no FindProxyForURL");
  JSCValue* answer =
      jsc_value_function_call(find, G_TYPE_STRING, url.c_str(), G_TYPE_STRING, host.c_str(), G_TYPE_NONE);
  if (jsc_context_get_exception(context)) return failWith(context, "FindProxyForURL failed");
  if (!answer || !jsc_value_is_string(answer)) return failWith(context, "FindProxyForURL gave no answer");
  char* text = jsc_value_to_string(answer);
  std::fputs(text, stdout);
  g_free(text);
  return 0;
}
