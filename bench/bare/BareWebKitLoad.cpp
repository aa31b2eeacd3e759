// The smallest WebKit program that loads one page: the baseline that
// ColdStartBenchmark launches beside the application's first banner. It
// starts GTK, puts a web view of a banner's size in an off-screen window,
// prints "load: start", loads the address given (a new program's first page:
// its web process starts with this load) and prints "load: finished" once
// the load has finished, then exits. It links GTK and WebKit and nothing of
// the project.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

void say(const char* line) {
  std::printf("load: %s\n", line);
  std::fflush(stdout);
}

void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  say("finished");
  gtk_main_quit();
}

gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer failed) {
  say(error->message);
  *static_cast<bool*>(failed) = true;
  return FALSE;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "%s: no display\n", argv[0]);
    return 1;
  }
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* view = webkit_web_view_new();
  gtk_widget_set_size_request(view, 320, 50);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  bool failed = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(loadFailed), &failed);
  say("start");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  gtk_widget_destroy(window);
  return failed ? 1 : 0;
}
