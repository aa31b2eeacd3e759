#pragma once
#include <string>

// Points the application home ("QUORLIN_HOME") at a new temporary folder for
// its lifetime, with standard user defaults of its own, and removes the
// folder afterwards.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
  bool hadPrevious_ = false;
};
