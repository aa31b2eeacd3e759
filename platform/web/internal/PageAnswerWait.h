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
//
// A page that does not answer within the bound, or that goes on asking for
// dialogs the person stopped while it is waited for, runs a script that may
// never end: it is not waited for again (its waits end at once) until one
// of its answers arrives, however late, or another document replaces it.

#include <functional>
#include <memory>

class PageAnswerWait {
 public:
  // Answers whether `answered` became true. The wait may outlive this
  // object: the page's owner can let it go while the main loop runs.
  bool waitFor(const std::function<bool()>& answered) const;

  // Kept by the engine as its page opens and closes script dialogs.
  void scriptDialogOpened() { ++page_->openScriptDialogs; }
  void scriptDialogClosed();
  bool isScriptDialogOpen() const { return page_->openScriptDialogs > 0; }

  // The page asked for a dialog the person had stopped.
  void stoppedScriptDialogAsked();
  // Called as any answer of the page arrives, waited for or late; it may be
  // called after this object is gone.
  std::function<void()> answerArrival() const;
  // A new document, or a new web process, took the page's place.
  void pageReplaced() { page_->answering = true; }

 private:
  struct PageState {
    int openScriptDialogs = 0;
    int waits = 0;
    bool answering = true;
  };
  std::shared_ptr<PageState> page_ = std::make_shared<PageState>();
};
