/*
 * Turns the text of a tour into steps and writes the text of the built-in tour, which has to pass
 * through the same parser. The first word of a line picks the kind of step and the values read
 * after it; one unreadable line rejects the whole text. The built-in tour taps at points computed
 * from the layout constants, so a change to the screens' bars or rows must be matched here.
 */
#include "app/TourScript.h"

#include <sstream>

#include "platform/foundation/NSFormat.h"

namespace {
// Where the screens put their controls: a 20-point status bar and a
// 44-point navigation bar, then table rows of 44 points.
constexpr CGFloat kBarMiddle = 42;
constexpr CGFloat kFirstRowTop = 64;
constexpr CGFloat kRowHeight = 44;
constexpr int kTourCategoryRow = 7;  // 历史的长河, whose first article is long enough to scroll

// Rows count from 0: row 0 has its middle at 64 + 22 = 86, row 7 at 64 + 308 + 22 = 394.
CGFloat rowMiddle(int row) { return kFirstRowTop + kRowHeight * row + kRowHeight / 2; }

bool readNumbers(std::istringstream& in, std::initializer_list<double*> numbers) {
  for (double* number : numbers) {
    if (!(in >> *number)) return false;
  }
  return true;
}
// The rest of the line, split at '|', each text trimmed; false when one is empty.
bool readAlternatives(std::istringstream& in, std::vector<std::string>* texts) {
  // Takes everything left on the line, so spaces inside a text are kept: " a b | c" gives "a b"
  // and "c".
  std::string rest;
  std::getline(in, rest);
  std::istringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '|')) {
    const auto first = part.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    texts->push_back(part.substr(first, part.find_last_not_of(" \t") - first + 1));
  }
  return !texts->empty();
}
}  // namespace

std::optional<std::vector<TourStep>> parseTourScript(const std::string& text, std::string* error) {
  std::vector<TourStep> steps;
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines are counted too, so the number in an error matches the line in the
  // text file.
  for (int number = 1; std::getline(lines, line); ++number) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    TourStep step{};
    step.line = number;
    bool ok = true;
    if (word == "wait") {
      step.kind = TourStep::Kind::Wait;
      ok = readNumbers(in, {&step.seconds}) && step.seconds >= 0;
    } else if (word == "tap") {
      step.kind = TourStep::Kind::Tap;
      ok = readNumbers(in, {&step.from.x, &step.from.y});
      step.to = step.from;
    } else if (word == "drag") {
      step.kind = TourStep::Kind::Drag;
      step.seconds = 0.3;
      ok = readNumbers(in, {&step.from.x, &step.from.y, &step.to.x, &step.to.y});
      // Read into a local first, so that the default of 0.3 is replaced only by a number that was
      // really read.
      double seconds;
      if (ok && in >> seconds) step.seconds = seconds;
    } else if (word == "pinch") {
      step.kind = TourStep::Kind::Pinch;
      step.seconds = 0.3;
      double from, to;
      ok = readNumbers(in, {&step.from.x, &step.from.y, &from, &to}) && from > 0 && to > 0;
      step.spreadFrom = from;
      step.spreadTo = to;
      double seconds;
      if (ok && in >> seconds) step.seconds = seconds;
    } else if (word == "shot") {
      step.kind = TourStep::Kind::Shot;
      ok = static_cast<bool>(in >> step.name);
    } else if (word == "until") {
      step.kind = TourStep::Kind::Until;
      ok = readNumbers(in, {&step.seconds}) && step.seconds >= 0 && readAlternatives(in, &step.texts);
    } else if (word == "settle") {
      step.kind = TourStep::Kind::Settle;
      ok = readNumbers(in, {&step.seconds}) && step.seconds >= 0;
    } else {
      ok = false;
    }
    std::string rest;
    // A leftover word also rejects the line: "tap 10 20 30" fails on the 30, and the name of a
    // shot has to be a single word.
    if (!ok || (in >> rest)) {
      if (error) *error = stringWithFormat("line %d cannot be read: %@", number, line);
      return std::nullopt;
    }
    steps.push_back(step);
  }
  // A text with nothing but blanks and comments gives an empty list, which is a success and not an
  // error.
  return steps;
}

std::string defaultTourScript(CGFloat screenHeight) {
  const CGFloat middleX = 160;
  std::ostringstream script;
  // Each step relies on the screen the previous ones left: the tap on a category row needs the
  // picker open. The drags go up from 80 points above the bottom edge to y 120, on a 568-point
  // screen from 488 to 120, so the height must exceed 200. The wait for the banner names both
  // outcomes, so a failed ad ends it early too.
  script << "# The article list of every category\n"
         << "wait 0.5\nshot list\n"
         << "# Scrolled far down, as a person looks for a category\n"
         << "drag " << middleX << " " << screenHeight - 80 << " " << middleX << " " << 120 << " 0.3\nwait 0.5\n"
         << "drag " << middleX << " " << screenHeight - 80 << " " << middleX << " " << 120 << " 0.3\nwait 0.5\n"
         << "# The search button opens the category picker\n"
         << "tap 295 " << kBarMiddle << "\nwait 0.8\nshot picker\n"
         << "# Choosing a category narrows and retitles the list, shown from its top\n"
         << "tap " << middleX << " " << rowMiddle(kTourCategoryRow) << "\nwait 0.8\nshot category\n"
         << "# An article opens on the detail screen, and its banner loads\n"
         << "tap " << middleX << " " << rowMiddle(0) << "\n"
         << "until 15 Received ad successfully | Failed to receive ad with error\nwait 0.5\nshot detail\n"
         << "# Its text scrolls\n"
         << "drag " << middleX << " " << screenHeight - 80 << " " << middleX << " " << 120 << " 0.4\n"
         << "wait 0.8\nshot detail-scrolled\n"
         << "# The back button returns to the list\n"
         << "tap 30 " << kBarMiddle << "\nwait 0.8\nshot back\n";
  return script.str();
}
