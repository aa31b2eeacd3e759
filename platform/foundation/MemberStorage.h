#pragma once
// The members of a collection. A collection made at its final size keeps them
// in the memory block of the collection object itself, so that making and
// freeing it costs one allocation instead of two; the first change of their
// number moves them to a vector of their own. Members made lazily are made
// by the first look at them, on whichever thread looks first.

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/foundation/LazyMembers.h"

// The one lock under which lazily made members are made, held by the thread
// that makes a storage's members; that thread may look at them again while
// they are finished (see LazyMembers::settled).
class LazyMembersMaking {
 public:
  explicit LazyMembersMaking(const void* storage);
  ~LazyMembersMaking();
  LazyMembersMaking(const LazyMembersMaking&) = delete;
  LazyMembersMaking& operator=(const LazyMembersMaking&) = delete;
  static bool isMaking(const void* storage);

 private:
  const void* previous_;
};

template <class T>
class MemberStorage {
 public:
  MemberStorage() = default;
  explicit MemberStorage(std::vector<T> members) : heap_(std::move(members)) { follow(); }
  // Takes over `count` members already constructed at `members`, memory that
  // outlives this storage and that it does not free.
  MemberStorage(T* members, std::size_t count) : data_(members), size_(count), inPlace_(true) {}
  // Members that `lazy` makes when they are first looked at.
  explicit MemberStorage(std::unique_ptr<LazyMembers<T>> lazy) : lazy_(lazy.release()) {}
  MemberStorage(const MemberStorage&) = delete;
  MemberStorage& operator=(const MemberStorage&) = delete;
  ~MemberStorage() {
    delete lazy_.load(std::memory_order_relaxed);
    if (inPlace_) std::destroy_n(data_, size_);
  }

  std::size_t size() const { return settle(), size_; }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t index) const { return settle(), data_[index]; }
  const T& front() const { return settle(), data_[0]; }
  const T& back() const { return settle(), data_[size_ - 1]; }
  const T* begin() const { return settle(), data_; }
  const T* end() const { return settle(), data_ + size_; }
  std::span<const T> view() const { return settle(), std::span<const T>(data_, size_); }
  // The members to change one by one or reorder, wherever they are kept.
  std::span<T> members() { return settle(), std::span<T>(data_, size_); }
  // The members made so far, for the collection's release: members never
  // looked at are never made.
  std::span<T> madeMembers() { return {data_, size_}; }

  // Makes lazily made members now, if they are not made yet.
  void settle() const {
    if (lazy_.load(std::memory_order_acquire)) [[unlikely]] settleSlowly();
  }

  // Hands the members to `edit` as a vector, which may change their number.
  template <class Edit>
  decltype(auto) change(Edit&& edit) {
    settle();
    if (inPlace_) moveToHeap();
    struct Follow {
      MemberStorage& storage;
      ~Follow() { storage.follow(); }
    } follow{*this};
    return std::forward<Edit>(edit)(heap_);
  }

 private:
  void moveToHeap() {
    std::vector<T> moved;
    moved.reserve(size_ + 1);
    moved.insert(moved.end(), std::make_move_iterator(data_), std::make_move_iterator(data_ + size_));
    std::destroy_n(data_, size_);
    inPlace_ = false;
    heap_ = std::move(moved);
  }
  void follow() const {
    data_ = heap_.data();
    size_ = heap_.size();
  }
  // Other threads looking at the members wait until they are made and
  // finished; until then they see the storage as lazy.
  void settleSlowly() const {
    if (LazyMembersMaking::isMaking(this)) return;
    LazyMembersMaking making(this);
    LazyMembers<T>* lazy = lazy_.load(std::memory_order_relaxed);
    if (!lazy) return;
    heap_ = lazy->make();
    follow();
    lazy->settled();
    lazy_.store(nullptr, std::memory_order_release);
    delete lazy;
  }

  // Mutable so that members can be made when first looked at through a
  // const collection.
  mutable std::vector<T> heap_;
  mutable T* data_ = nullptr;
  mutable std::size_t size_ = 0;
  bool inPlace_ = false;
  mutable std::atomic<LazyMembers<T>*> lazy_ = nullptr;
};
