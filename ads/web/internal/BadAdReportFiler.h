#pragma once
// Files the bad-ad reports that the ad web view's debug dialog sends: the
// shared bad-ad util does, unless tests put a filer of their own in its place.

#include <functional>
#include <string>

void fileBadAdReport(const std::string& text);

// An empty filer puts the shared bad-ad util back.
void setBadAdReportFiler(std::function<void(const std::string&)> filer);
