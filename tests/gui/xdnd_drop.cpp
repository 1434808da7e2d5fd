// Drops files on a window as a file manager does, through the X drag and
// drop protocol (XDND): enter, a position over the window's middle, the drop,
// and the file list handed over as a URI list when the target asks for it.
// The tests run it against the desktop tool's window and against the Windows
// build's window under Wine, which turns the drop into WM_DROPFILES.
// Usage: portemina_xdnd_drop WINDOW_ID FILE...
// Exit status 0 once the target has said it is finished, 1 when it refused
// the drop or did not answer.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr long kVersion = 5;
constexpr int kPatienceSeconds = 30;

Display* display = nullptr;

Atom AtomOf(const char* name) { return XInternAtom(display, name, False); }

std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

void Send(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

// The next event, or false after the patience has run out.
bool NextEvent(XEvent& event, std::time_t deadline) {
  while (XPending(display) == 0) {
    const std::time_t now = std::time(nullptr);
    if (now >= deadline) return false;
    fd_set read;
    FD_ZERO(&read);
    FD_SET(ConnectionNumber(display), &read);
    timeval wait{deadline - now, 0};
    select(ConnectionNumber(display) + 1, &read, nullptr, nullptr, &wait);
  }
  XNextEvent(display, &event);
  return true;
}

// The file list in whatever form the target asks for it: a URI list is the
// only text this source has.
void Answer(const XSelectionRequestEvent& request, const std::string& uris) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = request.property != None ? request.property : request.target;
  XChangeProperty(display, request.requestor, reply.xselection.property, request.target, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WINDOW_ID FILE...\n", argv[0]);
    return 2;
  }
  display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
    return 1;
  }
  const Window target = std::strtoul(argv[1], nullptr, 0);
  std::string uris;
  for (int i = 2; i < argc; ++i) uris += FileUri(argv[i]) + "\r\n";

  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = AtomOf("XdndSelection");
  XSetSelectionOwner(display, selection, source, CurrentTime);

  // The point where a person lets go: the middle of the window.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x,
                        &y, &child);

  const Atom uriList = AtomOf("text/uri-list");
  Send(target, AtomOf("XdndEnter"), static_cast<long>(source), kVersion << 24, static_cast<long>(uriList),
       static_cast<long>(AtomOf("UTF8_STRING")), static_cast<long>(XA_STRING));
  Send(target, AtomOf("XdndPosition"), static_cast<long>(source), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(AtomOf("XdndActionCopy")));

  const std::time_t deadline = std::time(nullptr) + kPatienceSeconds;
  bool dropped = false;
  XEvent event;
  while (NextEvent(event, deadline)) {
    if (event.type == SelectionRequest) {
      Answer(event.xselectionrequest, uris);
    } else if (event.type == ClientMessage && event.xclient.message_type == AtomOf("XdndStatus") && !dropped) {
      if ((event.xclient.data.l[1] & 1) == 0) {
        Send(target, AtomOf("XdndLeave"), static_cast<long>(source), 0, 0, 0, 0);
        std::fprintf(stderr, "%s: the window does not take the drop\n", argv[0]);
        return 1;
      }
      Send(target, AtomOf("XdndDrop"), static_cast<long>(source), 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (event.type == ClientMessage && event.xclient.message_type == AtomOf("XdndFinished")) {
      XCloseDisplay(display);
      return 0;
    }
  }
  std::fprintf(stderr, "%s: no answer from the window\n", argv[0]);
  return 1;
}
