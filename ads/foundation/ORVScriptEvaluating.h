#pragma once
// What replies into a page need of a web view: running a script given as
// text, whose value nobody reads. The ad web view implements it.

#include <string>

class ORVScriptEvaluating {
 public:
  virtual ~ORVScriptEvaluating() = default;
  // Runs the script without waiting for the page: a page that does not
  // answer holds nothing up. A view without a page runs nothing.
  virtual void evaluateJavaScriptWithoutWaiting(const std::string& script) = 0;
};
