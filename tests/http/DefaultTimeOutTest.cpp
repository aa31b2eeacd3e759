// The class's default time-out is what each new request starts with.

#include <gtest/gtest.h>

#include "http/RQHTTPRequest.h"

namespace {

TEST(DefaultTimeOut, IsTenSecondsAndChangingItReachesOnlyRequestsMadeAfterwards) {
  EXPECT_DOUBLE_EQ(RQHTTPRequest::defaultTimeOutSeconds(), 10.0);
  auto url = NSURL::URLWithString("http://127.0.0.1/");
  auto before = RQHTTPRequest::requestWithURL(url);

  RQHTTPRequest::setDefaultTimeOutSeconds(2.5);
  auto after = RQHTTPRequest::requestWithURL(url);
  RQHTTPRequest::setDefaultTimeOutSeconds(10.0);

  EXPECT_DOUBLE_EQ(before->timeOutSeconds(), 10.0);
  EXPECT_DOUBLE_EQ(after->timeOutSeconds(), 2.5);
}

}  // namespace
