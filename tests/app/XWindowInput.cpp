// Real X input for a program's window, as a person and the window manager
// give it, for the application's tests:
//   x_window_input window <pid>         prints the shown top-level window of the process
//   x_window_input click <window> <x> <y>  the left button pressed and released there
//   x_window_input close <window>       the window manager's close request (WM_DELETE_WINDOW)
// Exits 1 when the window is not there, 2 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Finds, clicks and closes another process's window over a plain X connection, one command per
// run. main checks the arguments, opens the display and hands over to printWindowOf, click or
// requestClose, whose result becomes the exit status. A typical caller first runs "window" to turn
// a process id into a window id, then passes that id to the other two. All three act only on a
// window that shown() finds viewable.
long processOf(Display* display, Window window) {
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32) {
    // Xlib hands back format 32 data as an array of longs, even where a long has 64 bits, hence
    // the cast to unsigned long and not to a 32-bit type.
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

// IsViewable also requires every ancestor to be mapped. An id the server does not know raises
// BadWindow, and Xlib's default handler then ends the process with status 1.
bool shown(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

int printWindowOf(Display* display, long pid) {
  Window root = DefaultRootWindow(display), parent = None, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 1;
  int status = 1;
  // Looks at direct children of the root only, and stops at the first match because status doubles
  // as the loop's end condition.
  for (unsigned int i = 0; i < count && status != 0; ++i) {
    if (processOf(display, children[i]) == pid && shown(display, children[i])) {
      std::printf("%lu\n", children[i]);
      status = 0;
    }
  }
  if (children) XFree(children);
  return status;
}

int click(Display* display, Window window, int x, int y) {
  if (!shown(display, window)) return 1;
  int rootX = 0, rootY = 0;
  Window child = None;
  // XTest moves the real pointer, which needs root coordinates: with the window's origin at (100,
  // 50), the point (10, 20) becomes (110, 70).
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  // Waits until the server has processed the events; the application may still handle the click
  // later.
  XSync(display, False);
  return 0;
}

int requestClose(Display* display, Window window) {
  if (!shown(display, window)) return 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. That client
  // decides whether to close.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string command = argc > 1 ? argv[1] : "";
  // The exact argument counts are what make the later reads of argv[2] to argv[4] valid.
  const bool usable = (command == "window" && argc == 3) || (command == "click" && argc == 5) ||
                      (command == "close" && argc == 3);
  if (!usable) {
    std::fprintf(stderr, "usage: %s window <pid> | click <window> <x> <y> | close <window>\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: no display\n", argv[0]);
    return 1;
  }
  int status = 1;
  if (command == "window") {
    status = printWindowOf(display, std::strtol(argv[2], nullptr, 10));
  } else {
    const Window window = std::strtoul(argv[2], nullptr, 10);
    status = command == "click" ? click(display, window, std::atoi(argv[3]), std::atoi(argv[4]))
                                : requestClose(display, window);
  }
  XCloseDisplay(display);
  return status;
}
