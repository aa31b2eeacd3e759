// Another program of the desktop for the pasteboard's tests: it copies the
// text it is given to the clipboard, says "copied" on its output once the
// display knows it as the owner, and holds the clipboard until it is
// stopped (or for a minute at most).
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2 || !gtk_init_check(&argc, &argv)) return 2;
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), argv[1], -1);
  gdk_display_sync(gdk_display_get_default());
  std::printf("copied\n");
  std::fflush(stdout);
  g_timeout_add_seconds(60, [](gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, nullptr);
  gtk_main();
  return 0;
}
