#pragma once
// What a script container tells its user. Every operation is optional: the
// defaults ignore the events and let every navigation proceed. Called on the
// main thread.

#include <memory>

#include "platform/net/NSURLRequest.h"
#include "platform/web/UIWebViewDelegate.h"

class ORVJSContainer;

class ORVJSContainerDelegate {
 public:
  virtual ~ORVJSContainerDelegate() = default;
  // A load started outside the container's own initial and fallback loads.
  virtual void didStartLoadInJSContainer(const std::shared_ptr<ORVJSContainer>& container) {}
  // A load finished; the script calls waiting for it have run.
  virtual void didFinishLoadInJSContainer(const std::shared_ptr<ORVJSContainer>& container) {}
  // Whether a navigation outside the initial and fallback loads may proceed.
  virtual bool containerShouldStartLoadWithRequest(const std::shared_ptr<ORVJSContainer>& container,
                                                   const std::shared_ptr<NSURLRequest>& request,
                                                   UIWebViewNavigationType navigationType) {
    return true;
  }
};
