/*
 * Shows one login dialog at a time and queues the requests that need credentials meanwhile.
 * Logging in or cancelling answers the shown request together with the queued ones for the same
 * server, realm and kind of authentication. Once the dialog has disappeared it gives up its place
 * as the current one and schedules the next request still in need of an answer. The current dialog
 * and the queue are shared by the whole process without a lock, so calls belong on the thread that
 * runs the interface.
 */
#include "http/RQAuthenticationDialog.h"

#include <algorithm>
#include <cmath>

#include "http/RQHTTPRequest.h"
#include "http/internal/AuthenticationSchemes.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/UIDevice.h"
#include "platform/graphics/NSValue.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr CGFloat kFieldInset = 10;
constexpr CGFloat kPhoneHeaderHeight = 30;
constexpr CGFloat kTabletHeaderHeight = 54;
constexpr CGFloat kFooterHeight = 30;
constexpr double kRotationDuration = 0.3;

// The queue is in order of arrival. `current` holds the dialog from before it is shown until its
// view has disappeared, and while it is set new requests are queued.
struct DialogState {
  std::vector<std::shared_ptr<RQHTTPRequest>> waiting;
  std::shared_ptr<RQAuthenticationDialog> current;
};

DialogState& state() {
  // Never deleted, so the end of the process does not destroy a dialog still held here, whose
  // destructor calls the notification centre.
  static DialogState* dialogs = new DialogState();
  return *dialogs;
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// Same host and scheme, and the same port (or none on both).
bool sameServer(const NSURL& a, const NSURL& b) {
  auto portA = a.port();
  auto portB = b.port();
  // An absent port equals only another absent port; no default for the scheme is filled in here.
  bool ports = (!portA && !portB) || (portA && portB && *portA == *portB);
  return a.host() == b.host() && ports && a.scheme() == b.scheme();
}

// A missing field and a field without text both read as an empty string.
std::string textOf(const std::shared_ptr<UITextField>& field) {
  return field && field->text() ? field->text()->description() : "";
}

}  // namespace

// --- the one dialog and the waiting requests ---

std::shared_ptr<RQAuthenticationDialog> RQAuthenticationDialog::currentDialog() { return state().current; }

// Observers are registered here and not during construction, because addObserver is given the
// shared pointer, which exists only once the object is built.
std::shared_ptr<RQAuthenticationDialog> RQAuthenticationDialog::make() {
  auto dialog = std::make_shared<RQAuthenticationDialog>();
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(dialog, &RQAuthenticationDialog::keyboardWillShow, UIKeyboardWillShowNotification);
  if (!isTablet()) {
    auto device = UIDevice::currentDevice();
    if (!device->isGeneratingDeviceOrientationNotifications()) {
      device->beginGeneratingDeviceOrientationNotifications();
      dialog->didEnableRotationNotifications_ = true;
    }
    center->addObserver(dialog, &RQAuthenticationDialog::orientationChanged, UIDeviceOrientationDidChangeNotification);
  }
  return dialog;
}

void RQAuthenticationDialog::presentAuthenticationDialogForRequest(const std::shared_ptr<RQHTTPRequest>& request) {
  if (state().current) {
    state().waiting.push_back(request);
    return;
  }
  auto dialog = make();
  state().current = dialog;
  // The request and the type have to be set before show(), which reads them for the title, the
  // prompt and the number of sections.
  dialog->setRequest(request);
  dialog->type_ = request->authenticationNeeded() == RQProxyAuthenticationNeeded ? Proxy : Server;
  dialog->show();
}

// Only starts the dismissal. The current dialog stays recorded until viewDidDisappear(), so a
// request arriving during the animation is queued instead of opening a second dialog.
void RQAuthenticationDialog::dismiss() {
  if (auto current = state().current) {
    auto presenter = current->presentingViewController();
    if (!presenter) presenter = current->parentViewController();
    if (presenter) presenter->dismissViewControllerAnimated(true);
  }
}

RQAuthenticationDialog::~RQAuthenticationDialog() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // Asking isViewLoaded() first avoids creating a view just to remove it.
  if (presentingController_ && presentingController_->isViewLoaded()) {
    presentingController_->view()->removeFromSuperview();
  }
}

// --- the screen ---

std::shared_ptr<UIViewController> RQAuthenticationDialog::presentingController() {
  // Made on first use. Its empty view, which takes no touches, sits in the first window so that
  // the controller has a place in the view hierarchy to present from.
  if (!presentingController_) {
    presentingController_ = std::make_shared<RQAutorotatingViewController>();
    auto windows = UIApplication::sharedApplication()->windows();
    auto presenterView = presentingController_->view();
    presenterView->setFrame(CGRectZero);
    presenterView->setUserInteractionEnabled(false);
    if (!windows.empty()) windows.front()->addSubview(presenterView);
  }
  return presentingController_;
}

void RQAuthenticationDialog::show() {
  // Clears the view first, so that the screen is built from nothing each time. The loop goes over
  // its own list, which removing views does not change.
  auto root = view();
  auto subviews = root->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) (*it)->removeFromSuperview();

  auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, root->bounds().size.width, UINavigationBar::kHeight));
  bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  auto item = std::make_shared<UINavigationItem>();
  bar->setItems({item});
  // The bar must be the first subview: showTitle() and placeTable() find it at the front of the
  // list.
  root->addSubview(bar);
  showTitle();

  auto url = request_->url();
  item->setTitle(type_ == Proxy ? request_->proxyHost() : (url ? url->host().value_or("") : ""));
  auto self = this->self<RQAuthenticationDialog>();
  item->setLeftBarButtonItem(UIBarButtonItem::itemWithSystemItem(
      UIBarButtonSystemItemCancel, self, &RQAuthenticationDialog::cancelAuthenticationFromDialog));
  item->setRightBarButtonItem(UIBarButtonItem::itemWithTitle(
      "Login", UIBarButtonItemStyleDone, self, &RQAuthenticationDialog::loginWithCredentialsFromDialog));

  bar->sizeToFit();
  tableView_ = std::make_shared<UITableView>(CGRectZero, UITableViewStyleGrouped);
  // Needs the bar's final height, so it follows sizeToFit(). The earlier call through showTitle()
  // does nothing on the first showing, when there is no table yet.
  placeTable();
  tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
  tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
  tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  root->addSubview(tableView_);
  tableView_->reloadData();
  // The rows' cells, with their fields, exist once the table is laid out.
  tableView_->layoutIfNeeded();

  if (auto field = usernameField()) field->becomeFirstResponder();
  // Set before presenting, since the style is read when the presentation starts.
  if (isTablet()) setModalPresentationStyle(UIModalPresentationFormSheet);
  presentingController()->presentViewController(self, true);
}

void RQAuthenticationDialog::showTitle() {
  auto root = view();
  if (root->subviews().empty()) return;
  auto bar = std::dynamic_pointer_cast<UINavigationBar>(root->subviews().front());
  if (!bar || bar->items().empty()) return;
  auto item = bar->items().front();
  // Only the two portrait values pass; landscape, face up, face down and unknown clear the prompt.
  if (UIDeviceOrientationIsPortrait(UIDevice::currentDevice()->orientation())) {
    item->setPrompt(type_ == Proxy ? "Login to this secure proxy server." : "Login to this secure server.");
  } else {
    item->setPrompt("");
  }
  // The prompt changes the bar's height, so the bar is measured again and the table moved to its
  // new lower edge.
  bar->sizeToFit();
  placeTable();
}

void RQAuthenticationDialog::placeTable() {
  if (!tableView_) return;
  auto root = view();
  CGFloat barHeight = root->subviews().empty() ? 0 : root->subviews().front()->frame().size.height;
  CGRect bounds = root->bounds();
  // With a bar 44 high in bounds of 320 by 568, the table starts at 44 and is 524 high.
  tableView_->setFrame(CGRectMake(bounds.origin.x, barHeight, bounds.size.width, bounds.size.height - barHeight));
}

void RQAuthenticationDialog::orientationChanged(const NSNotificationPtr&) {
  showTitle();
  double degrees = 0;
  // The angle follows the status bar, not the device, whose orientation can also be face up or
  // unknown. Portrait keeps 0.
  auto orientation = UIApplication::sharedApplication()->statusBarOrientation();
  if (orientation == UIInterfaceOrientationPortraitUpsideDown) degrees = 180;
  if (orientation == UIInterfaceOrientationLandscapeLeft) degrees = 90;
  if (orientation == UIInterfaceOrientationLandscapeRight) degrees = -90;
  double angle = degrees * M_PI / 180;

  CGRect frame = UIScreen::mainScreen()->applicationFrame();
  CGSize size = frame.size;
  // The view is sized before it is turned: a frame of 320 by 548 becomes 548 by 320 in landscape,
  // and the quarter turn makes it cover 320 by 548 again.
  if (UIInterfaceOrientationIsLandscape(orientation)) std::swap(size.width, size.height);
  auto root = view();
  CGAffineTransform kept = root->transform();
  // A frame is not meaningful under a transform other than the identity, so the transform is taken
  // off for sizing. Putting it back lets the animation start from the angle on screen.
  root->setTransform(CGAffineTransformIdentity);
  root->setFrame(CGRectMake(0, 0, size.width, size.height));
  root->setTransform(kept);
  UIView::animateWithDuration(kRotationDuration, [root, angle, frame] {
    root->setTransform(CGAffineTransformMakeRotation(angle));
    // Turning about the centre shifts the enclosing frame: 548 by 320 at the origin ends up at
    // (114, -114) after a quarter turn. Its origin is therefore moved back to the application
    // frame's.
    CGRect moved = root->frame();
    moved.origin = frame.origin;
    root->setFrame(moved);
  });
}

void RQAuthenticationDialog::keyboardWillShow(const NSNotificationPtr& notification) {
  if (isTablet() || !tableView_) return;
  auto info = notification->userInfo();
  auto value = info ? as<NSValue>(info->objectForKey(UIKeyboardFrameEndUserInfoKey)) : nullptr;
  if (!value) return;
  // A bottom inset as high as the keyboard lets the last rows scroll clear of it. A notification
  // without the frame leaves the insets alone.
  UIEdgeInsets insets = UIEdgeInsetsMake(0, 0, value->CGRectValue().size.height, 0);
  tableView_->setContentInset(insets);
  tableView_->setScrollIndicatorInsets(insets);
}

std::shared_ptr<UITextField> RQAuthenticationDialog::textFieldInRow(unsigned row, unsigned section) const {
  if (!tableView_) return nullptr;
  // The table may have no cell for the row. The null returned then becomes an empty string in
  // textOf().
  auto cell = tableView_->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
  if (!cell) return nullptr;
  // The cell's own labels may stand before the field in its content view.
  for (const auto& subview : cell->contentView()->subviews()) {
    if (auto field = std::dynamic_pointer_cast<UITextField>(subview)) return field;
  }
  return nullptr;
}

// --- the answers ---

std::vector<std::shared_ptr<RQHTTPRequest>> RQAuthenticationDialog::requestsRequiringTheseCredentials() const {
  // Returns a list of its own, so callers can take requests off the queue while going through it.
  std::vector<std::shared_ptr<RQHTTPRequest>> served;
  auto url = request_->url();
  for (const auto& waiting : state().waiting) {
    auto waitingURL = waiting->url();
    // A request without a URL has no server to compare, so it matches no other.
    if (waiting->authenticationNeeded() != request_->authenticationNeeded() || !url || !waitingURL) continue;
    if (!sameServer(*waitingURL, *url) || waiting->authenticationRealm() != request_->authenticationRealm()) continue;
    served.push_back(waiting);
  }
  // The shown request was not queued by its own presentation, so it is added here, last. The
  // result is therefore never empty.
  served.push_back(request_);
  return served;
}

bool RQAuthenticationDialog::asksForNTLM() const {
  // Decides both whether the domain section exists and whether its text is read at login.
  return (type_ == Proxy ? request_->proxyAuthenticationScheme() : request_->authenticationScheme()) == kNTLMScheme;
}

void RQAuthenticationDialog::forgetWaitingRequest(const std::shared_ptr<RQHTTPRequest>& request) {
  auto& waiting = state().waiting;
  // Leaves the queue unchanged when the request is not in it, as happens for the shown one.
  waiting.erase(std::remove(waiting.begin(), waiting.end(), request), waiting.end());
}

void RQAuthenticationDialog::loginWithCredentialsFromDialog(const id&) {
  // Holds the dialog until the method returns, even if dismissing it drops the other references.
  auto keepAlive = self<RQAuthenticationDialog>();
  std::string username = textOf(usernameField());
  std::string password = textOf(passwordField());
  bool ntlm = asksForNTLM();
  std::string domain = ntlm ? textOf(domainField()) : "";
  for (const auto& request : requestsRequiringTheseCredentials()) {
    if (type_ == Proxy) {
      request->setProxyUsername(username);
      request->setProxyPassword(password);
      // Outside NTLM there is no domain field, so a domain already set on the request is left as
      // it was.
      if (ntlm) request->setProxyDomain(domain);
    } else {
      request->setUsername(username);
      request->setPassword(password);
      if (ntlm) request->setDomain(domain);
    }
    // Comes after the setters, so that the retry finds the new credentials in place.
    request->retryUsingSuppliedCredentials();
    forgetWaitingRequest(request);
  }
  dismissDialog();
}

void RQAuthenticationDialog::cancelAuthenticationFromDialog(const id&) {
  auto keepAlive = self<RQAuthenticationDialog>();
  // Cancelling covers the same group as logging in, so queued requests matching this one do not
  // bring the question up again.
  for (const auto& request : requestsRequiringTheseCredentials()) {
    request->cancelAuthentication();
    forgetWaitingRequest(request);
  }
  dismissDialog();
}

// --- leaving the screen ---

void RQAuthenticationDialog::dismissDialog() {
  // dismiss() works on the recorded current dialog, so a dialog that is not the current one has to
  // find its own presenter below.
  if (state().current.get() == this) {
    dismiss();
    return;
  }
  auto presenter = presentingViewController();
  if (!presenter) presenter = parentViewController();
  if (presenter) presenter->dismissViewControllerAnimated(true);
}

void RQAuthenticationDialog::viewDidDisappear(bool animated) {
  RQAutorotatingViewController::viewDidDisappear(animated);
  auto self = this->self<RQAuthenticationDialog>();
  // Clears the record only if it is this dialog, so a late callback cannot drop a newer one. The
  // local pointer keeps the object alive past the reset.
  if (state().current == self) state().current.reset();
  // Presenting is handed to performAfterDelay instead of being done inside the disappearance
  // callback. The lambda holds the dialog until it has run.
  performAfterDelay(self, "presentNextDialog", 0, [self] { self->presentNextDialog(); });
}

void RQAuthenticationDialog::presentNextDialog() {
  auto& waiting = state().waiting;
  // A request cancelled or failed while it waited needs no credentials any
  // more: asking for them would show a dialog whose answer goes nowhere.
  while (!waiting.empty()) {
    auto next = waiting.front();
    // Taken off before it is presented. Should another dialog have come up by then, presenting
    // puts the request back at the end of the queue.
    waiting.erase(waiting.begin());
    if (next->isCancelled() || next->error() || next->isFinished()) continue;
    presentAuthenticationDialogForRequest(next);
    return;
  }
}

// --- the table ---

long RQAuthenticationDialog::numberOfSectionsInTableView(UITableView*) { return asksForNTLM() ? 2 : 1; }

// Section 0 holds the user and the password; the NTLM section has the domain alone.
long RQAuthenticationDialog::tableViewNumberOfRowsInSection(UITableView*, long section) { return section == 0 ? 2 : 1; }

std::shared_ptr<UITableViewCell> RQAuthenticationDialog::tableViewCellForRowAtIndexPath(UITableView*,
                                                                                        const NSIndexPathPtr& indexPath) {
  auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "");
  cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
  // The inset applies to all four sides: a cell of 320 by 44 gets a field of 300 by 24.
  auto field = std::make_shared<UITextField>(CGRectInset(cell->bounds(), kFieldInset, kFieldInset));
  field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
  field->setAutocorrectionType(UITextAutocorrectionTypeNo);
  cell->contentView()->addSubview(field);
  // textFieldInRow() finds a field by its position alone, so its callers depend on this order of
  // rows and sections.
  if (indexPath->section() == 0 && indexPath->row() == 0) {
    field->setPlaceholder("User");
  } else if (indexPath->section() == 0) {
    field->setPlaceholder("Password");
    field->setSecureTextEntry(true);
  } else {
    field->setPlaceholder("Domain");
  }
  return cell;
}

CGFloat RQAuthenticationDialog::tableViewHeightForHeaderInSection(UITableView*, long section) {
  if (section != 0) return 0;
  return isTablet() ? kTabletHeaderHeight : kPhoneHeaderHeight;
}

std::string RQAuthenticationDialog::tableViewTitleForHeaderInSection(UITableView*, long section) {
  return section == 0 ? request_->authenticationRealm() : "";
}

CGFloat RQAuthenticationDialog::tableViewHeightForFooterInSection(UITableView* tableView, long section) {
  // The last section is 1 when NTLM adds the domain and 0 otherwise, so the footer stands below
  // the whole form.
  return section == numberOfSectionsInTableView(tableView) - 1 ? kFooterHeight : 0;
}

std::string RQAuthenticationDialog::tableViewTitleForFooterInSection(UITableView* tableView, long section) {
  if (section != numberOfSectionsInTableView(tableView) - 1) return "";
  auto url = request_->url();
  bool inTheClear = request_->authenticationScheme() == kBasicScheme && url && url->scheme().value_or("") != "https";
  return inTheClear ? "Password will be sent in the clear." : "Password will be sent securely.";
}
