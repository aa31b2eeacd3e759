#pragma once
// Members of a collection that are made only when someone first looks at
// them, as a parsed document's inner containers are: a document read in part
// never pays for the objects of the rest.

#include <vector>

template <class T>
class LazyMembers {
 public:
  virtual ~LazyMembers() = default;
  // The members, made once; called with every other collection's making
  // held back, so it needs no lock of its own.
  virtual std::vector<T> make() = 0;
  // Called once the members are in place, before any other thread can see
  // them: the collection finishes what it builds from its members.
  virtual void settled() {}
};
