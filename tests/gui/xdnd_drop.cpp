// Drops files on a window as a file manager does, through the X drag and
// drop protocol (XDND): enter, a position over the window's middle, the drop,
// and the file list handed over as a URI list when the target asks for it.
// The tests run it against the desktop tool's window and against the Windows
// build's window under Wine, which turns the drop into WM_DROPFILES.
// Usage: portemina_xdnd_drop WINDOW_ID FILE...
// Exit status 0 once the target has said it is finished, 1 when it refused
// the drop or did not answer.
//
// Usage: portemina_xdnd_drop --answers-within MILLISECONDS WINDOW_ID
// Drags over the window and leaves it without a drop: the drag's position
// is sent again as soon as it is answered, a few times, so that each answer
// after the first waits for the program's next round of events, whenever
// the last one was. Exit status 0 when every answer came in time, so the
// program runs its events at least that often; 1 when one did not.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long kVersion = 5;
using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kPatience{30};
constexpr int kProbeAnswers = 4;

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
bool NextEvent(XEvent& event, Clock::time_point deadline) {
  while (XPending(display) == 0) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    fd_set read;
    FD_ZERO(&read);
    FD_SET(ConnectionNumber(display), &read);
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    timeval wait{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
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
  const bool probe = argc == 4 && std::strcmp(argv[1], "--answers-within") == 0;
  if (argc < 3 || (std::strcmp(argv[1], "--answers-within") == 0 && !probe)) {
    std::fprintf(stderr, "usage: %s WINDOW_ID FILE...\n       %s --answers-within MILLISECONDS WINDOW_ID\n", argv[0],
                 argv[0]);
    return 2;
  }
  const std::chrono::milliseconds patience =
      probe ? std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10)) : kPatience;
  const char* const program = argv[0];
  if (probe) argv += 2;
  display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: cannot open the X display\n", program);
    return 1;
  }
  const Window target = std::strtoul(argv[1], nullptr, 0);
  std::string uris;
  for (int i = 2; !probe && i < argc; ++i) uris += FileUri(argv[i]) + "\r\n";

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
  const auto sendPosition = [&]() {
    Send(target, AtomOf("XdndPosition"), static_cast<long>(source), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
         static_cast<long>(AtomOf("XdndActionCopy")));
  };
  sendPosition();

  Clock::time_point start = Clock::now();
  Clock::time_point deadline = start + patience;
  bool dropped = false;
  int answers = 0;
  XEvent event;
  while (NextEvent(event, deadline)) {
    if (event.type == SelectionRequest) {
      Answer(event.xselectionrequest, uris);
    } else if (event.type == ClientMessage && event.xclient.message_type == AtomOf("XdndStatus") && probe) {
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      std::printf("answered in %lld ms\n", static_cast<long long>(took));
      if (++answers < kProbeAnswers) {
        sendPosition();
        start = Clock::now();
        deadline = start + patience;
        continue;
      }
      Send(target, AtomOf("XdndLeave"), static_cast<long>(source), 0, 0, 0, 0);
      XCloseDisplay(display);
      return 0;
    } else if (event.type == ClientMessage && event.xclient.message_type == AtomOf("XdndStatus") && !dropped) {
      if ((event.xclient.data.l[1] & 1) == 0) {
        Send(target, AtomOf("XdndLeave"), static_cast<long>(source), 0, 0, 0, 0);
        std::fprintf(stderr, "%s: the window does not take the drop\n", program);
        return 1;
      }
      Send(target, AtomOf("XdndDrop"), static_cast<long>(source), 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (event.type == ClientMessage && event.xclient.message_type == AtomOf("XdndFinished")) {
      XCloseDisplay(display);
      return 0;
    }
  }
  if (probe) Send(target, AtomOf("XdndLeave"), static_cast<long>(source), 0, 0, 0, 0);
  XFlush(display);
  std::fprintf(stderr, "%s: no answer from the window\n", program);
  return 1;
}
