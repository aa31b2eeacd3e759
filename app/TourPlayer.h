#pragma once
// Plays a tour on the running application's key window: touches go through
// the window as a person's would, waits turn the main run loop, and each
// screenshot is written as a PNG into the tour's folder. Every step prints a
// line saying what it did.

#include <string>
#include <vector>

#include "app/TourScript.h"
#include "platform/foundation/LogCapture.h"

class TourPlayer {
 public:
  explicit TourPlayer(std::string folder) : folder_(std::move(folder)) {}

  // Plays every step; false (after a line saying why) at the first failure.
  bool play(const std::vector<TourStep>& steps);
  // The screenshots written, in order.
  const std::vector<std::string>& screenshots() const { return screenshots_; }

 private:
  bool playStep(const TourStep& step);

  // Whether a line logged since the first `from` lines holds one of the texts.
  bool loggedSince(std::size_t from, const std::vector<std::string>& texts) const;

  std::string folder_;
  std::vector<std::string> screenshots_;
  // Every line the application logs during the tour, still written out.
  LogCapture log_{true};
};
