// Draws the photo browser's toolbar arrows and the progress HUD's completion
// mark into the resource bundle's "images" folder at build time, at one pixel
// per point and at twice that ("@2x") for screens of scale 2:
// "UIBarButtonItemArrowLeft.png", "UIBarButtonItemArrowRight.png" (white
// chevrons, 20 x 20 points) and "Checkmark.png" (a white tick, 37 x 37).
#include <cairo.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using Drawing = std::function<void(cairo_t*)>;

bool drawImage(const std::string& path, double width, double height, int scale, const Drawing& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width * scale),
                                                        static_cast<int>(height * scale));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  draw(cr);
  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
    return false;
  }
  return true;
}

// A chevron pointing left, or right when mirrored.
Drawing chevron(bool right) {
  return [right](cairo_t* cr) {
    if (right) {
      cairo_translate(cr, 20, 0);
      cairo_scale(cr, -1, 1);
    }
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 13, 3);
    cairo_line_to(cr, 6, 10);
    cairo_line_to(cr, 13, 17);
    cairo_stroke(cr);
  };
}

void tick(cairo_t* cr) {
  cairo_set_line_width(cr, 4);
  cairo_move_to(cr, 7, 19);
  cairo_line_to(cr, 15, 27);
  cairo_line_to(cr, 30, 10);
  cairo_stroke(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <images folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  struct Image {
    const char* name;
    double width, height;
    Drawing draw;
  };
  const Image images[] = {{"UIBarButtonItemArrowLeft", 20, 20, chevron(false)},
                          {"UIBarButtonItemArrowRight", 20, 20, chevron(true)},
                          {"Checkmark", 37, 37, tick}};
  for (const auto& image : images) {
    for (int scale : {1, 2}) {
      std::string path = folder + "/" + image.name + (scale == 2 ? "@2x" : "") + ".png";
      if (!drawImage(path, image.width, image.height, scale, image.draw)) return 1;
    }
  }
  return 0;
}
