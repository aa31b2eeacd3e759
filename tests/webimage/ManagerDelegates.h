#pragma once
// Requesters of the image manager for tests: each writes its answers, under
// its name, into a log it may share with others, so the order in which
// several were answered shows.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/webimage/ImageDescription.h"
#include "webimage/PXWebImageManager.h"

class RecordingManagerDelegate : public NSObject, public PXWebImageManagerDelegate {
 public:
  explicit RecordingManagerDelegate(std::string name = "", std::shared_ptr<std::vector<std::string>> log = nullptr)
      : name(std::move(name)), log(log ? log : std::make_shared<std::vector<std::string>>()) {}

  void webImageManagerDidFinishWithImage(PXWebImageManager*, UIImagePtr image) override {
    note(describeImage(image));
    if (onAnswer) onAnswer();
  }
  void webImageManagerDidFailWithError(PXWebImageManager*, NSErrorPtr error) override {
    note("fail " + (error ? std::to_string(error->code()) : std::string("nil")));
    if (onAnswer) onAnswer();
  }
  bool respondsToSelector(const std::string& selector) const override {
    return implemented.empty() || implemented.count(selector);
  }

  void note(const std::string& answer) {
    log->push_back(name.empty() ? answer : name + ": " + answer);
    ++answers;
  }

  std::string name;
  std::shared_ptr<std::vector<std::string>> log;
  int answers = 0;
  std::set<std::string> implemented;
  std::function<void()> onAnswer;
};
