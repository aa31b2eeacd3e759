/*
 * Measures a page's message on its raw text, first by length and then by number of parameters, so
 * nothing has to be parsed to refuse it.
 */
#include "ads/web/ORVBridgeMessageLimits.h"

#include "platform/foundation/NSFormat.h"

namespace {

// Pairs are separated by "&" or ";" (see the message's parsing).
std::size_t queryPairsIn(const std::string& url) {
  // "?a=1&b=2;c=3#d&e" counts 3, as separators after "#" are left out. Empty pairs count too: a
  // bare "?" is 1 and "?&&" is 3.
  const auto query = url.find('?');
  if (query == std::string::npos) return 0;
  const auto fragment = url.find('#', query);
  std::size_t pairs = 1;
  for (std::size_t at = query + 1; at < url.size() && at < fragment; ++at) pairs += url[at] == '&' || url[at] == ';';
  return pairs;
}

}  // namespace

std::optional<std::string> ORVBridgeMessageRefusal(const std::string& url) {
  if (url.size() > kORVLongestBridgeMessage) {
    return stringWithFormat("A page's message of %lu bytes was refused: a message may have at most %lu.",
                            static_cast<unsigned long>(url.size()), static_cast<unsigned long>(kORVLongestBridgeMessage));
  }
  // Exactly 100 parameters still pass; 101 are refused.
  if (const std::size_t pairs = queryPairsIn(url); pairs > kORVMostBridgeMessageParameters) {
    return stringWithFormat("A page's message with %lu parameters was refused: a message may have at most %lu.",
                            static_cast<unsigned long>(pairs),
                            static_cast<unsigned long>(kORVMostBridgeMessageParameters));
  }
  return std::nullopt;
}
