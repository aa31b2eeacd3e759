/*
 * Keeps one process-wide atomic flag, so threads read and set it without a lock.
 */
#include "platform/foundation/NetworkActivityIndicator.h"

#include <atomic>

namespace {
std::atomic<bool> visible{false};
}  // namespace

bool NetworkActivityIndicator::isVisible() { return visible.load(); }

void NetworkActivityIndicator::setVisible(bool newValue) { visible.store(newValue); }
