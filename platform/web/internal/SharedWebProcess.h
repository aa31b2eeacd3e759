#pragma once
// One web process for every page of the application. A web view made on its
// own starts a web process of its own, which takes the better part of a
// second; a view related to the hidden page kept here joins that page's
// process instead, so only the first page of the process pays for the start.

typedef struct _WebKitWebView WebKitWebView;

// The hidden page whose process new web views share. Made, and its process
// started, on first use. Needs GTK started (see GtkStartup.h).
WebKitWebView* sharedWebProcessPage();
