#include "tests/launcher/e2e/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace vk2::test {
namespace {

// One connection for one look. X errors (a window gone between two requests) make the request
// fail instead of ending the program, as the default handler would; the handler of whoever set
// one before is back when the look ends.
class Connection {
 public:
  explicit Connection(const std::string& display)
      : x_(XOpenDisplay(display.c_str())), previous_(XSetErrorHandler(&Ignore)) {}
  ~Connection() {
    if (x_) XCloseDisplay(x_);
    XSetErrorHandler(previous_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  ::Display* get() const { return x_; }

 private:
  static int Ignore(::Display*, XErrorEvent*) { return 0; }

  ::Display* x_;
  XErrorHandler previous_;
};

std::optional<Window> WindowId(::Display* x, const std::string& window) {
  if (window == "root") return DefaultRootWindow(x);
  if (window.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long id = std::strtoul(window.c_str(), &end, 0);
  if (*end != '\0' || id == 0) return std::nullopt;
  return static_cast<Window>(id);
}

// The window named `window` on the connection, with its attributes; none when the display did
// not open, the name is not a window's or the window is gone.
std::optional<Window> ExistingWindow(::Display* x, const std::string& window,
                                     XWindowAttributes* attributes) {
  if (!x) return std::nullopt;
  const std::optional<Window> id = WindowId(x, window);
  if (!id || !XGetWindowAttributes(x, *id, attributes)) return std::nullopt;
  return id;
}

// A property's bytes (format 8) or items (formats 16 and 32, as Xlib hands them: longs); none
// when the window has no such property or is gone.
struct Property {
  int format = 0;
  unsigned long items = 0;
  std::vector<unsigned char> data;
};

std::optional<Property> ReadProperty(::Display* x, Window window, Atom name) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, window, name, 0, 1L << 24, False, AnyPropertyType, &type, &format,
                         &items, &after, &data) != Success) {
    return std::nullopt;
  }
  if (type == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  Property property;
  property.format = format;
  property.items = items;
  const size_t itemSize = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
  if (data) {
    property.data.assign(data, data + items * itemSize);
    XFree(data);
  }
  return property;
}

std::vector<Window> Children(::Display* x, Window window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> found;
  if (XQueryTree(x, window, &root, &parent, &children, &count) && children) {
    found.assign(children, children + count);
  }
  if (children) XFree(children);
  return found;
}

bool OfProcess(::Display* x, Window window, Atom pidAtom, pid_t pid) {
  const std::optional<Property> property = ReadProperty(x, window, pidAtom);
  if (!property || property->items == 0 || property->format != 32) return false;
  unsigned long value = 0;
  std::memcpy(&value, property->data.data(), sizeof(value));
  return value == static_cast<unsigned long>(pid);
}

bool Viewable(::Display* x, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
}

// A channel of a pixel scaled to 0..255 from the bits `mask` selects.
uint8_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long bits = mask >> shift;
  const unsigned long value = (pixel & mask) >> shift;
  return static_cast<uint8_t>(bits == 0xFF ? value : (value * 255 + bits / 2) / bits);
}

}  // namespace

std::vector<std::string> XVisibleWindowsOf(const std::string& display, pid_t pid) {
  std::vector<std::string> windows;
  Connection connection(display);
  ::Display* x = connection.get();
  if (!x) return windows;
  const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
  // Breadth first over every screen's tree: each window's children are all judged before the
  // children of any of them are visited.
  std::deque<Window> parents;
  for (int screen = 0; screen < ScreenCount(x); ++screen)
    parents.push_back(RootWindow(x, screen));
  while (!parents.empty()) {
    const Window parent = parents.front();
    parents.pop_front();
    for (Window child : Children(x, parent)) {
      if (Viewable(x, child) && OfProcess(x, child, pidAtom, pid))
        windows.push_back(std::to_string(child));
      parents.push_back(child);
    }
  }
  return windows;
}

std::optional<XWindowPlace> XWindowPlaceOf(const std::string& display, const std::string& window) {
  Connection connection(display);
  ::Display* x = connection.get();
  XWindowAttributes attributes;
  const std::optional<Window> id = ExistingWindow(x, window, &attributes);
  if (!id) return std::nullopt;
  XWindowPlace place{attributes.x, attributes.y, attributes.width, attributes.height};
  // The attributes place a window within its parent; a window not directly on the root is
  // placed on the screen by translation.
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  const bool tree = XQueryTree(x, *id, &root, &parent, &children, &count);
  if (children) XFree(children);
  if (!tree) return std::nullopt;
  if (parent != attributes.root) {
    Window child = 0;
    int rootX = 0, rootY = 0;
    if (!XTranslateCoordinates(x, *id, attributes.root, 0, 0, &rootX, &rootY, &child))
      return std::nullopt;
    place.x = rootX;
    place.y = rootY;
  }
  return place;
}

std::optional<std::string> XWindowName(const std::string& display, const std::string& window) {
  Connection connection(display);
  ::Display* x = connection.get();
  XWindowAttributes attributes;
  const std::optional<Window> id = ExistingWindow(x, window, &attributes);
  if (!id) return std::nullopt;
  std::optional<Property> name = ReadProperty(x, *id, XInternAtom(x, "_NET_WM_NAME", False));
  if (!name || name->items == 0) name = ReadProperty(x, *id, XA_WM_NAME);
  if (!name || name->format != 8) return std::string();
  return std::string(name->data.begin(), name->data.end());
}

RgbaImage XWindowPixels(const std::string& display, const std::string& window) {
  RgbaImage image;
  Connection connection(display);
  ::Display* x = connection.get();
  XWindowAttributes attributes;
  const std::optional<Window> id = ExistingWindow(x, window, &attributes);
  if (!id || attributes.map_state != IsViewable) return image;
  // Only what lies on the screen can be read: the part of the window inside the root window.
  Window child = 0;
  int left = 0, top = 0;
  if (!XTranslateCoordinates(x, *id, attributes.root, 0, 0, &left, &top, &child)) return image;
  XWindowAttributes rootAttributes;
  if (!XGetWindowAttributes(x, attributes.root, &rootAttributes)) return image;
  const int fromX = std::max(0, -left), fromY = std::max(0, -top);
  const int toX = std::min(attributes.width, rootAttributes.width - left);
  const int toY = std::min(attributes.height, rootAttributes.height - top);
  if (toX <= fromX || toY <= fromY) return image;
  const int width = toX - fromX, height = toY - fromY;
  XImage* shot = XGetImage(x, *id, fromX, fromY, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!shot) return image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<size_t>(width) * height * 4);
  const unsigned long red = shot->red_mask, green = shot->green_mask, blue = shot->blue_mask;
  const bool plain = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst &&
                     red == 0xFF0000 && green == 0xFF00 && blue == 0xFF;
  uint8_t* out = image.rgba.data();
  for (int row = 0; row < height; ++row) {
    const char* line = shot->data + static_cast<ptrdiff_t>(row) * shot->bytes_per_line;
    for (int column = 0; column < width; ++column) {
      if (plain) {
        const auto* p = reinterpret_cast<const uint8_t*>(line) + column * 4;
        *out++ = p[2];
        *out++ = p[1];
        *out++ = p[0];
      } else {
        const unsigned long pixel = XGetPixel(shot, column, row);
        *out++ = Channel(pixel, red);
        *out++ = Channel(pixel, green);
        *out++ = Channel(pixel, blue);
      }
      *out++ = 255;
    }
  }
  XDestroyImage(shot);
  return image;
}

}  // namespace vk2::test
