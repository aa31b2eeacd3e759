#pragma once
// The application's web processes, each held by a hidden blank page, kept
// for reuse. A web view made on its own starts a web process of its own,
// which takes the better part of a second; a view related to a hidden page
// joins that page's process instead. Each view gets a process that no other
// live view uses, and when the view has gone its process serves the next;
// of the processes left idle only a few are kept.
//
// So a page busy with itself for minutes (a hostile creative laying out a
// huge document) holds back only its own process: the page that builds the
// ad requests and later banners work in others. A process comes back for
// reuse only once it has answered after its view went, so no view is
// given a process still busy with the page that left it; one that stays
// busy is ended. A process that ended (a crash, the system's memory killer)
// is never offered again.

#include <functional>

typedef struct _WebKitWebView WebKitWebView;

// The hidden page of the process the next view works in: the caller relates
// its view to it and gives it back with returnWebProcessPage() when the
// view goes. Starts a process when needed. Needs GTK started (see
// GtkStartup.h).
WebKitWebView* takeWebProcessPage();

// A view related to the page has gone.
void returnWebProcessPage(WebKitWebView* page);

// A view's load has ended, well or not: the spare processes held back
// while the first page loaded start now.
void webPageLoadEnded();

// Runs the block once the first process started after the launch is
// running (at once when it is); never without a display.
void performOnceWebProcessesStartedAfterLaunch(std::function<void()> block);
