#pragma once
// The one way the main thread waits for a page's answer (a script's value,
// a snapshot), with a bound that holds however the waits nest.
//
// The wait runs the main loop in a mode of its own: timers, delayed and
// queued blocks of the default and common modes hold until it is over, so
// work queued on the main loop never starts a second wait inside this one.
// What the engine itself reports (navigation decisions, load callbacks)
// still arrives, and a wait that such a callback starts ends no later than
// the outermost one: a whole nest of waits lasts ten seconds at most.
//
// Each web view has its own wait. A page that shows a script dialog stops
// until the dialog is answered: while its dialog is open no wait for that
// page is started, and one under way ends at once. Other pages, each in a
// process of its own, go on answering.

#include <functional>
#include <memory>

class PageAnswerWait {
 public:
  // Answers whether `answered` became true. The wait may outlive this
  // object: the page's owner can let it go while the main loop runs.
  bool waitFor(const std::function<bool()>& answered) const;

  // Kept by the engine as its page opens and closes script dialogs.
  void scriptDialogOpened() { ++*openScriptDialogs_; }
  void scriptDialogClosed();
  bool isScriptDialogOpen() const { return *openScriptDialogs_ > 0; }

 private:
  std::shared_ptr<int> openScriptDialogs_ = std::make_shared<int>(0);
};
