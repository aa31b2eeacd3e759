#pragma once
// Exceptions raised for misuse: a name that says what went wrong and a
// reason for people. They are C++ exceptions, so an uncaught one ends the
// process with its name and reason.

#include <exception>
#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"

class NSException : public std::exception {
 public:
  NSException(std::string name, std::string reason, std::shared_ptr<NSDictionary> userInfo = nullptr)
      : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)),
        what_(name_ + ": " + reason_) {}

  // `raise:format:`.
  [[noreturn]] static void raise(std::string name, std::string reason) {
    throw NSException(std::move(name), std::move(reason));
  }

  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }
  const std::shared_ptr<NSDictionary>& userInfo() const { return userInfo_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string name_;
  std::string reason_;
  std::shared_ptr<NSDictionary> userInfo_;
  std::string what_;
};

extern const char* const NSInternalInconsistencyException;
extern const char* const NSInvalidArgumentException;
