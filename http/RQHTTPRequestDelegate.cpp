/*
 * Builds the selectors of the delegate protocol, pairing an operation's name with the member
 * function that carries it out; each call returns a new value and no state is kept.
 */
#include "http/RQHTTPRequestDelegate.h"

namespace RQDelegateSelectors {

using D = RQHTTPRequestDelegate;

// Name and method must belong together: a receiver is asked about the name, but the method is what
// runs.
RQRequestSelector requestStarted() { return RQRequestSelector::of(D::kRequestStarted, &D::requestStarted); }
RQHeadersSelector didReceiveResponseHeaders() {
  return RQHeadersSelector::of(D::kDidReceiveResponseHeaders, &D::requestDidReceiveResponseHeaders);
}
RQRedirectSelector willRedirectToURL() {
  return RQRedirectSelector::of(D::kWillRedirectToURL, &D::requestWillRedirectToURL);
}
RQRequestSelector requestFinished() { return RQRequestSelector::of(D::kRequestFinished, &D::requestFinished); }
RQRequestSelector requestFailed() { return RQRequestSelector::of(D::kRequestFailed, &D::requestFailed); }
RQRequestSelector requestRedirected() { return RQRequestSelector::of(D::kRequestRedirected, &D::requestRedirected); }
// RQHTTPRequestDelegate doesn't answer this name by default, so a receiver must override
// respondsToSelector to get data.
RQDataSelector didReceiveData() { return RQDataSelector::of(D::kDidReceiveData, &D::requestDidReceiveData); }
RQRequestSelector authenticationNeeded() {
  return RQRequestSelector::of(D::kAuthenticationNeeded, &D::authenticationNeededForRequest);
}
RQRequestSelector proxyAuthenticationNeeded() {
  return RQRequestSelector::of(D::kProxyAuthenticationNeeded, &D::proxyAuthenticationNeededForRequest);
}

}  // namespace RQDelegateSelectors
