// The smallest GTK program that draws one frame: the baseline that
// ColdStartBenchmark launches beside the application. It starts GTK, draws
// one frame of an off-screen window holding a line of text into an image
// surface, writes it as a PNG to the path given, prints "frame: <path>" once
// the file is closed, and exits. Without a display GTK cannot start, as in
// the application, which then draws with cairo and pango alone; this program
// does the same: the same line of text laid out with pango on the image
// surface. It links GTK and nothing of the project.
#include <gtk/gtk.h>

#include <cstdio>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 568;
const char* const kText = "Quorlin";

void drawWithGtk(cairo_t* cr) {
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window), gtk_label_new(kText));
  gtk_widget_show_all(window);
  gtk_widget_draw(window, cr);
  gtk_widget_destroy(window);
}

void drawWithPango(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_text(layout, kText, -1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 10, 10);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <png file>\n", argv[0]);
    return 2;
  }
  const bool started = gtk_init_check(nullptr, nullptr);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  started ? drawWithGtk(cr) : drawWithPango(cr);
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(surface, argv[1]) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!written) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("frame: %s\n", argv[1]);
  std::fflush(stdout);
  return 0;
}
