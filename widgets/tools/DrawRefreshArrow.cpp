// Draws the pull-to-refresh arrow into the resource bundle at build time, so
// the bundle ships an image of our own making: "arrow.png" at one pixel per
// point and "arrow@2x.png" for the screen's scale of 2.
//
// The arrow is 15 x 40 points and points down (the header's normal state;
// the views turn it by half a turn for the other states).
#include <cairo.h>

#include <cstdio>
#include <string>

namespace {
constexpr double kWidth = 15;
constexpr double kHeight = 40;

bool drawArrow(const std::string& path, int scale) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  cairo_set_source_rgba(cr, 150 / 255.0, 150 / 255.0, 150 / 255.0, 1.0);

  // Shaft.
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, kWidth / 2, 3);
  cairo_line_to(cr, kWidth / 2, kHeight - 11);
  cairo_stroke(cr);

  // Head.
  cairo_move_to(cr, 0.5, kHeight - 14);
  cairo_line_to(cr, kWidth - 0.5, kHeight - 14);
  cairo_line_to(cr, kWidth / 2, kHeight - 1);
  cairo_close_path(cr);
  cairo_fill(cr);

  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
    return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <bundle folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  return drawArrow(folder + "/arrow.png", 1) && drawArrow(folder + "/arrow@2x.png", 2) ? 0 : 1;
}
