#pragma once
// The view of a composer screen: a bar with the screen's title and its
// Cancel and Send buttons along the top, then one line per header field
// ("To: a@x, b@y") and the body below them. The buttons and every line are
// accessibility elements that read as they show.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIView.h"

class ComposerSheet : public UIView {
 public:
  struct Field {
    std::string name;
    std::vector<std::string> values;
  };

  // The buttons send their actions with the target held weakly.
  ComposerSheet(CGRect frame, const id& target, UIBarButtonItem::Action cancel, UIBarButtonItem::Action send);
  NS_DECLARE_CLASS(ComposerSheet)

  void setTitle(std::string title);
  // Replaces the lines shown.
  void showFields(const std::vector<Field>& fields, const std::string& body);
  // Once the screen has ended, neither button acts again.
  void disableButtons();

  const std::shared_ptr<UINavigationBar>& bar() const { return bar_; }
  const std::vector<std::shared_ptr<UILabel>>& fieldLabels() const { return fieldLabels_; }
  const std::shared_ptr<UILabel>& bodyLabel() const { return bodyLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<UIBarButtonItem> cancelButton_;
  std::shared_ptr<UIBarButtonItem> sendButton_;
  std::shared_ptr<UINavigationItem> item_;
  std::shared_ptr<UINavigationBar> bar_;
  std::vector<std::shared_ptr<UILabel>> fieldLabels_;
  std::shared_ptr<UILabel> bodyLabel_;
};
