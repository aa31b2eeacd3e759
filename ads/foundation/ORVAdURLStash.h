#pragma once
// Which ad view asked for which URL, for code on the URL-loading thread that
// must find the view behind a request. The stash does not own its views: a
// view removes its entry before it goes.

#include <memory>

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIView.h"

class ORVAdURLStash {
 public:
  // Host followed by ":80" wherever it occurs, the fragment and one trailing
  // "/" cut; URLs with an explicit port or without host stay as they are.
  static NSURLPtr canonicalURLForURL(const NSURLPtr& url);
  static void add(const NSURLPtr& url, UIView* view);
  static void remove(const NSURLPtr& url);
  static UIView* viewForURL(const NSURLPtr& url);
  static bool hasStashedURLs();
};
