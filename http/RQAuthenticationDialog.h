#pragma once
// The modal login screen for a server or proxy challenge: a navigation bar
// with Cancel and Login over a grouped table of a user name row, a
// password row and, for NTLM, a domain row. One dialog is on screen at a
// time; requests that need one meanwhile wait, and one answer serves every
// waiting request that needs the same credentials. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "http/RQAutorotatingViewController.h"
#include "platform/foundation/NSNotification.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"

class RQHTTPRequest;

class RQAuthenticationDialog : public RQAutorotatingViewController,
                               public UITableViewDataSource,
                               public UITableViewDelegate {
 public:
  enum Type : int { Server = 0, Proxy = 1 };

  // Shows a dialog for the request, or queues the request while one is up.
  static void presentAuthenticationDialogForRequest(const std::shared_ptr<RQHTTPRequest>& request);
  static void dismiss();
  // The dialog on screen now, if any.
  static std::shared_ptr<RQAuthenticationDialog> currentDialog();

  RQAuthenticationDialog() = default;
  ~RQAuthenticationDialog() override;
  NS_DECLARE_CLASS(RQAuthenticationDialog)

  std::shared_ptr<RQHTTPRequest> request() const { return request_; }
  void setRequest(std::shared_ptr<RQHTTPRequest> request) { request_ = std::move(request); }
  int type() const { return type_; }
  std::shared_ptr<UITableView> tableView() const { return tableView_; }
  // The invisible presenter in the application's first window.
  std::shared_ptr<UIViewController> presentingController();

  void show();
  void showTitle();
  void orientationChanged(const NSNotificationPtr& notification);
  void keyboardWillShow(const NSNotificationPtr& notification);

  std::shared_ptr<UITextField> textFieldInRow(unsigned row, unsigned section) const;
  std::shared_ptr<UITextField> usernameField() const { return textFieldInRow(0, 0); }
  std::shared_ptr<UITextField> passwordField() const { return textFieldInRow(1, 0); }
  std::shared_ptr<UITextField> domainField() const { return textFieldInRow(0, 1); }

  void loginWithCredentialsFromDialog(const id& sender);
  void cancelAuthenticationFromDialog(const id& sender);
  // The waiting requests one answer serves, then the dialog's own.
  std::vector<std::shared_ptr<RQHTTPRequest>> requestsRequiringTheseCredentials() const;
  void presentNextDialog();
  void dismissDialog();
  void viewDidDisappear(bool animated) override;

  long numberOfSectionsInTableView(UITableView* tableView) override;
  long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                  const NSIndexPathPtr& indexPath) override;
  CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section) override;
  std::string tableViewTitleForHeaderInSection(UITableView* tableView, long section) override;
  CGFloat tableViewHeightForFooterInSection(UITableView* tableView, long section) override;
  std::string tableViewTitleForFooterInSection(UITableView* tableView, long section) override;

 private:
  static std::shared_ptr<RQAuthenticationDialog> make();
  // The scheme the dialog asks for: the proxy's or the server's.
  bool asksForNTLM() const;
  // The table's place below the bar.
  void placeTable();
  void forgetWaitingRequest(const std::shared_ptr<RQHTTPRequest>& request);

  std::shared_ptr<RQHTTPRequest> request_;
  int type_ = Server;
  std::shared_ptr<UITableView> tableView_;
  std::shared_ptr<UIViewController> presentingController_;
  bool didEnableRotationNotifications_ = false;
};
