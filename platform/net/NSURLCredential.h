/*
 * Carries one name and password pair with its persistence, set at construction and offered
 * afterwards through read-only accessors.
 */
#pragma once
// A user name and password, and how long they are to be kept.

#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

// Only a label on the credential: nothing here acts on it. NSURLCredentialStorage refuses to store
// one that is not permanent, and marks those it reads back as permanent.
enum NSURLCredentialPersistence : int {
  NSURLCredentialPersistenceNone = 0,
  NSURLCredentialPersistenceForSession = 1,
  NSURLCredentialPersistencePermanent = 2,
};

class NSURLCredential : public NSObject {
 public:
  NSURLCredential(std::string user, std::string password, NSURLCredentialPersistence persistence)
      : user_(std::move(user)), password_(std::move(password)), persistence_(persistence) {}
  static std::shared_ptr<NSURLCredential> credentialWithUser(std::string user, std::string password,
                                                             NSURLCredentialPersistence persistence) {
    return std::make_shared<NSURLCredential>(std::move(user), std::move(password), persistence);
  }
  NS_DECLARE_CLASS(NSURLCredential)

  const std::string& user() const { return user_; }
  // The reference is to the member itself, so it must not outlive the credential.
  const std::string& password() const { return password_; }
  NSURLCredentialPersistence persistence() const { return persistence_; }

 private:
  std::string user_;
  std::string password_;
  NSURLCredentialPersistence persistence_;
};
