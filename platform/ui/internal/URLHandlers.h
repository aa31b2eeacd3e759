#pragma once
// How this machine opens URLs, as UIApplication answers for it: the schemes
// some application handles (web addresses, and every scheme the desktop has
// a default application for, unless a set is given), and who opens a URL
// (the desktop's application for its scheme unless another opener stands
// in). The desktop is asked about a scheme once a run: pages may ask about
// thousands of addresses. Any thread.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/NSURL.h"

class URLHandlers {
 public:
  using Opener = std::function<bool(const NSURLPtr&)>;

  static URLHandlers& shared();

  bool handlesScheme(const std::string& lowercaseScheme) const;
  void setSchemes(std::set<std::string> lowercaseSchemes);
  // Back to the web and the desktop's schemes.
  void useDesktopSchemes();
  // Whether the opener took the URL.
  bool open(const NSURLPtr& url) const;
  // None puts the desktop back.
  void setOpener(Opener opener);

 private:
  bool desktopHandlesScheme(const std::string& lowercaseScheme) const;

  mutable std::mutex lock_;
  std::optional<std::set<std::string>> schemes_;
  // The desktop's answers so far, for as many schemes as a run can meet.
  mutable std::map<std::string, bool> desktopAnswers_;
  Opener opener_;
};
