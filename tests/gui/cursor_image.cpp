// Prints what the X server shows as the pointer now: the cursor's name, if
// it has one, its size and a checksum of its pixels, on one line. The GUI
// tests compare these lines to tell a busy cursor from the usual one.
// Usage: portemina_cursor_image

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "portemina_cursor_image: no display\n");
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) {
    std::fprintf(stderr, "portemina_cursor_image: the server shows no cursor image\n");
    return 1;
  }
  // FNV-1a over the pixels, which XFixes hands over as longs of 32 bits.
  std::uint64_t sum = 1469598103934665603ull;
  for (int i = 0; i < image->width * image->height; ++i) {
    sum = (sum ^ static_cast<std::uint32_t>(image->pixels[i])) * 1099511628211ull;
  }
  std::printf("%s %dx%d %016llx\n", image->name != nullptr && *image->name ? image->name : "-", image->width,
              image->height, static_cast<unsigned long long>(sum));
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
