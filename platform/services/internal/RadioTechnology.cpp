/*
 * Answers a set value if there is one, else a non-empty environment variable, read afresh on each
 * call.
 */
#include "platform/services/internal/RadioTechnology.h"

#include <cstdlib>
#include <mutex>

namespace {
std::mutex lock;
std::optional<std::string> configured;
// Kept apart from the value, so that setting nothing still overrides the environment.
bool configuredByCall = false;
}  // namespace

std::optional<std::string> RadioTechnology::current() {
  std::lock_guard guard(lock);
  if (configuredByCall) return configured;
  const char* fromEnvironment = std::getenv("QUORLIN_RADIO_TECHNOLOGY");
  if (fromEnvironment && *fromEnvironment) return std::string(fromEnvironment);
  return std::nullopt;
}

void RadioTechnology::set(std::optional<std::string> technology) {
  std::lock_guard guard(lock);
  configured = std::move(technology);
  configuredByCall = true;
}
