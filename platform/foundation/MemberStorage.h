#pragma once
// The members of a collection. A collection made at its final size keeps them
// in the memory block of the collection object itself, so that making and
// freeing it costs one allocation instead of two; the first change of their
// number moves them to a vector of their own.

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

template <class T>
class MemberStorage {
 public:
  MemberStorage() = default;
  explicit MemberStorage(std::vector<T> members) : heap_(std::move(members)) { follow(); }
  // Takes over `count` members already constructed at `members`, memory that
  // outlives this storage and that it does not free.
  MemberStorage(T* members, std::size_t count) : data_(members), size_(count), inPlace_(true) {}
  MemberStorage(const MemberStorage&) = delete;
  MemberStorage& operator=(const MemberStorage&) = delete;
  ~MemberStorage() {
    if (inPlace_) std::destroy_n(data_, size_);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t index) const { return data_[index]; }
  const T& front() const { return data_[0]; }
  const T& back() const { return data_[size_ - 1]; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  std::span<const T> view() const { return {data_, size_}; }
  // The members to change one by one or reorder, wherever they are kept.
  std::span<T> members() { return {data_, size_}; }

  // Hands the members to `edit` as a vector, which may change their number.
  template <class Edit>
  decltype(auto) change(Edit&& edit) {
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
  void follow() {
    data_ = heap_.data();
    size_ = heap_.size();
  }

  std::vector<T> heap_;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  bool inPlace_ = false;
};
