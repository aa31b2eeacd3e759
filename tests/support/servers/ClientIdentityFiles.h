#pragma once
// A fresh self-signed client certificate and its private key, written as
// PEM files into a folder, for servers that ask clients to identify
// themselves.

#include <string>

struct ClientIdentityFiles {
  std::string certificateFile;
  std::string privateKeyFile;
};

ClientIdentityFiles writeClientIdentityFiles(const std::string& folder);
