#include "platform/foundation/NestedRelease.h"

namespace {

// Deep enough for the trees of everyday use, shallow enough that its frames
// fit any thread's stack, also under the sanitizers.
constexpr int kNestingReleasedInPlace = 64;

// Collections being freed on this thread, each inside the one before it.
thread_local int collectionsBeingFreed = 0;
// The outermost one's list of what deeper ones handed on.
thread_local std::vector<id>* handedOnToOutermost = nullptr;

}  // namespace

NestedRelease::NestedRelease() : outermost_(collectionsBeingFreed == 0) {
  if (outermost_) handedOnToOutermost = &handedOn_;
  ++collectionsBeingFreed;
}

NestedRelease::~NestedRelease() {
  if (outermost_) {
    // Still counted as being freed, so that what these objects hand on in
    // turn comes back to this list instead of starting one a level deeper.
    while (!handedOn_.empty()) {
      id object = std::move(handedOn_.back());
      handedOn_.pop_back();
      object.reset();
    }
    handedOnToOutermost = nullptr;
  }
  --collectionsBeingFreed;
}

bool NestedRelease::mustHandOn() const { return collectionsBeingFreed > kNestingReleasedInPlace; }

void NestedRelease::handOn(id& object) {
  if (object) handedOnToOutermost->push_back(std::move(object));
}
