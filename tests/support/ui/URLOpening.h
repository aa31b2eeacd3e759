#pragma once
// Stands in for the machine's URL handlers: which schemes the application
// can open (the web's and the desktop's until set), and who opens a URL in
// place of the desktop (none puts the desktop back). Process-wide; a test
// that changes them puts back what the other tests expect (web addresses
// only, the desktop's opener) when it ends.

#include <functional>
#include <set>
#include <string>

#include "platform/foundation/NSURL.h"

void setOpenableURLSchemes(std::set<std::string> lowercaseSchemes);
void useDesktopURLSchemes();
void setURLOpener(std::function<bool(const NSURLPtr&)> opener);
