#pragma once
// Freeing a collection frees the members that only it held, and those free
// theirs: every level of a tree takes a few more stack frames, so a tree
// nested deeper than the stack holds would overflow it. A collection freed
// within a fixed nesting of others releases its members in place; one deeper
// down hands them to the outermost collection being freed on the thread,
// which releases them after its own. The stack then never holds more than
// that nesting, however deep the tree.

#include <vector>

#include "platform/foundation/NSObject.h"

class NestedRelease {
 public:
  NestedRelease();
  ~NestedRelease();
  NestedRelease(const NestedRelease&) = delete;
  NestedRelease& operator=(const NestedRelease&) = delete;

  // Whether the collection lies too deep to release its members itself.
  bool mustHandOn() const;
  // Takes the object over; the outermost collection releases it.
  static void handOn(id& object);

 private:
  // What the collections below handed on; only the outermost one's is used.
  std::vector<id> handedOn_;
  bool outermost_;
};
