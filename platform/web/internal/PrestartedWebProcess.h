#pragma once
// A web process of its own for every web view, started before the view is
// made. A web view made on its own starts its process only then, which takes
// the better part of a second; a view related to a hidden page joins that
// page's process instead. So a few hidden blank pages are kept with their
// processes running, and each new view takes one: the view joins its
// process, and new hidden pages start more processes while the main loop is
// idle.
//
// A process per view keeps one page from holding back the others: a page
// busy with itself for minutes (a hostile creative laying out a huge
// document) blocks only its own process, which ends with its view, while the
// other pages and later ones answer.

typedef struct _WebKitWebView WebKitWebView;

// The hidden page whose process the next web view joins; the caller relates
// its view to it and takes it out of use with prestartedWebProcessPageTaken().
// Made, and its process started, on first use. Needs GTK started (see
// GtkStartup.h).
WebKitWebView* prestartedWebProcessPage();

// The page's process now belongs to the view made with it: new hidden pages
// start more processes when the main loop has nothing more urgent to do.
void prestartedWebProcessPageTaken();
