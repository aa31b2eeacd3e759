#pragma once
// A tour: the steps that drive the application without a person, one per
// line of a text file ('#' starts a comment):
//
//   wait <seconds>                          run the main loop
//   tap <x> <y>                             touch down and up at a point
//   drag <x1> <y1> <x2> <y2> [<seconds>]    touch down, move, release
//   pinch <x> <y> <d1> <d2> [<seconds>]     two fingers about a point, side by
//                                           side d1 apart, spread or close to
//                                           d2 apart, then lift
//   shot <name>                             screenshot "<NN>-<name>.png"
//   until <seconds> <text>[|<text>...]      run the main loop until a log line
//                                           holds one of the texts, at most
//                                           that long
//   settle <seconds>                        run the main loop until the screens
//                                           stand still (none coming up or
//                                           going, the top one shown), at most
//                                           that long
//
// Points are in screen points.

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"

struct TourStep {
  enum class Kind { Wait, Tap, Drag, Pinch, Shot, Until, Settle };
  Kind kind;
  CGPoint from;
  CGPoint to;
  CGFloat spreadFrom = 0;  // of a pinch step
  CGFloat spreadTo = 0;
  double seconds = 0;
  std::string name;
  std::vector<std::string> texts;  // of an until step
  int line = 0;
};

// The steps of the text; nothing (and `error` set to a message naming the
// line) when a line cannot be read.
std::optional<std::vector<TourStep>> parseTourScript(const std::string& text, std::string* error);

// The built-in tour for a screen of that height: the list, the category
// picker, one category, an article with its banner, scrolling it, and back.
std::string defaultTourScript(CGFloat screenHeight);
