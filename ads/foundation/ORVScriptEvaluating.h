#pragma once
// What replies into a page need of a web view: running a script given as
// text. The ad web view implements it.

#include <string>

class ORVScriptEvaluating {
 public:
  virtual ~ORVScriptEvaluating() = default;
  // The script's result as text; a view without a page evaluates nothing.
  virtual std::string stringByEvaluatingJavaScriptFromString(const std::string& script) = 0;
};
