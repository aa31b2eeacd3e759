// The evaluator program of proxy auto-configuration scripts: reads from its
// standard input a line with the URL, a line with the host and then the
// script, runs FindProxyForURL(url, host) and writes the answer on its
// standard output. The URL comes on the input, not as an argument, because
// every local user can read a program's arguments. Exit status 0 with an
// answer; 1 on wrong use; 2 when the script throws or gives no text.
// The program that starts it limits its time.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <jsc/jsc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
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
  std::fprintf(stderr, "%s%s%s\n", what, exception ? ": " : "", exception ? jsc_exception_get_message(exception) : "");
  return 2;
}

bool evaluate(JSCContext* context, const std::string& code) {
  JSCValue* result = jsc_context_evaluate(context, code.data(), static_cast<gssize>(code.size()));
  if (result) g_object_unref(result);
  return jsc_context_get_exception(context) == nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url, host;
  if (argc != 1 || !std::getline(std::cin, url) || !std::getline(std::cin, host)) {
    std::fprintf(stderr, "usage: %s < (url, host, each on a line of its own, then the script)\n", argv[0]);
    return 1;
  }
  std::string script((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());

  JSCContext* context = jsc_context_new();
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
