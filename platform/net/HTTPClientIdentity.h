#pragma once
// A client certificate and its private key (PEM files), presented when a
// TLS server asks the client to identify itself.

#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

class HTTPClientIdentity : public NSObject {
 public:
  HTTPClientIdentity(std::string certificateFile, std::string privateKeyFile)
      : certificateFile_(std::move(certificateFile)), privateKeyFile_(std::move(privateKeyFile)) {}
  static std::shared_ptr<HTTPClientIdentity> identityWithFiles(std::string certificateFile,
                                                               std::string privateKeyFile) {
    return std::make_shared<HTTPClientIdentity>(std::move(certificateFile), std::move(privateKeyFile));
  }
  NS_DECLARE_CLASS(HTTPClientIdentity)

  const std::string& certificateFile() const { return certificateFile_; }
  const std::string& privateKeyFile() const { return privateKeyFile_; }

 private:
  std::string certificateFile_;
  std::string privateKeyFile_;
};
