/*
 * Holds one process-wide idiom in an atomic, so reading and setting need no lock.
 */
#include "platform/foundation/internal/DeviceIdiom.h"

#include <atomic>

namespace {
std::atomic<UIUserInterfaceIdiom> idiom{UIUserInterfaceIdiomPhone};
}  // namespace

UIUserInterfaceIdiom DeviceIdiom::current() { return idiom.load(); }

void DeviceIdiom::set(UIUserInterfaceIdiom newIdiom) { idiom.store(newIdiom); }
