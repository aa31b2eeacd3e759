#pragma once
// The one WebKit context that every web view of the process shares, so
// trusted certificates and the URL schemes the platform serves itself apply
// to all pages alike.

typedef struct _WebKitWebContext WebKitWebContext;

// Needs GTK started (see GtkStartup.h).
WebKitWebContext* sharedWebContext();
