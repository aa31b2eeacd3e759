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
// A page that shows a script dialog stops its web process until the dialog
// is answered, and every page shares that process: while a dialog is open
// no wait is started, and one under way ends at once.

#include <functional>

// Answers whether `answered` became true.
bool waitForPageAnswer(const std::function<bool()>& answered);

// Kept by the engines as their pages open and close script dialogs.
void pageScriptDialogOpened();
void pageScriptDialogClosed();
bool isPageScriptDialogOpen();
