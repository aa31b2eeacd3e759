#pragma once
// Stands in for the machine's URL handlers: which schemes the application
// can open (the web's and the desktop's until set), and who opens a URL in
// place of the desktop (none puts the desktop back). Process-wide; a test
// that changes them puts back what the other tests expect (web addresses
// only, the desktop's opener) when it ends.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NSURL.h"

void setOpenableURLSchemes(std::set<std::string> lowercaseSchemes);
void useDesktopURLSchemes();
void setURLOpener(std::function<bool(const NSURLPtr&)> opener);

// While it lives, the given schemes are the ones some application here takes,
// and each URL handed to one is written down in `opened` instead of leaving;
// then the web's schemes and the desktop's opener come back.
class RecordedURLOpens {
 public:
  explicit RecordedURLOpens(std::set<std::string> openableSchemes);
  ~RecordedURLOpens();
  RecordedURLOpens(const RecordedURLOpens&) = delete;
  RecordedURLOpens& operator=(const RecordedURLOpens&) = delete;

  std::vector<std::string> opened;
};
