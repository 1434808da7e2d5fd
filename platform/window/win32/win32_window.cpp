// The form and its controls as native Win32 windows, and the message loop.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/application.h"
#include "platform/system/win32/win32_text.h"
#include "platform/window/win32/win32_window.h"

#include <commctrl.h>
#include <shellapi.h>

namespace vcl::backend {

namespace {

const wchar_t kFormClass[] = L"PorteminaConvForm";
constexpr int kFirstControlId = 100;

// What a progress bar's native control was last told.
struct ShownProgress {
  const TProgressBar* bar;
  int min, max, position;
};

// The native side of one form: its window, its fonts and its controls by
// their command ids.
struct FormWindow {
  TForm* form = nullptr;
  HWND handle = nullptr;
  int dpi = DesignDpi;
  std::vector<HFONT> fonts;
  std::vector<TControl*> controls;  // index = command id - kFirstControlId
  HWND lastFocus = nullptr;         // given back when the window is active again
  std::vector<ShownProgress> bars;
  bool positionsPending = false;  // a bar's position is newer than its control's
};

struct BackendState {
  FormWindow* main = nullptr;
  // Set once the main window has been closed; the message loop then ends
  // as soon as the program is back in it.
  bool quitRequested = false;
  bool busy = false;  // the pointer is the hourglass over the program's windows
};

BackendState& State() {
  static BackendState state;
  return state;
}

int Scale(int designPixels, int dpi) { return MulDiv(designPixels, dpi, DesignDpi); }

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : DesignDpi;
}

int ColorIndexOf(SystemColor color) { return color == SystemColor::BtnFace ? COLOR_BTNFACE : COLOR_WINDOWTEXT; }

int CALLBACK FaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceInstalled(const std::wstring& face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, FaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// TMPF_FIXED_PITCH set means a proportional face, as the name does not say.
// Faces whose names begin with '@' are the vertical forms of others.
int CALLBACK ProportionalFaceFound(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD, LPARAM found) {
  auto& face = *reinterpret_cast<std::wstring*>(found);
  if (font->lfFaceName[0] == L'@' || (metrics->tmPitchAndFamily & TMPF_FIXED_PITCH) == 0) return 1;
  face = font->lfFaceName;
  return 0;
}

// Any proportional face that carries Shift-JIS's characters, as the system
// lists them (under Wine, what fontconfig offers); empty when there is none.
std::wstring AnyProportionalJapaneseFace() {
  LOGFONTW wanted{};
  wanted.lfCharSet = SHIFTJIS_CHARSET;
  std::wstring face;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, ProportionalFaceFound, reinterpret_cast<LPARAM>(&face), 0);
  ReleaseDC(nullptr, screen);
  return face;
}

// The designer's face where the system has it; else the proportional
// Japanese faces that Windows ships, in the order of its versions, and the
// one that Wine's prefixes are given on Linux, so the texts keep the widths
// they were laid out for; else any proportional Japanese face. A fixed-width
// face that the system would pick by itself runs past the labels.
// An empty design face asks for the first Japanese face found.
std::wstring FaceFor(const std::string& designFace) {
  const std::wstring faces[] = {win32::Widen(designFace), L"MS PGothic", L"MS UI Gothic", L"Meiryo UI",
                                L"Yu Gothic UI",          L"IPAPGothic"};
  for (const std::wstring& face : faces) {
    if (!face.empty() && FaceInstalled(face)) return face;
  }
  const std::wstring proportional = AnyProportionalJapaneseFace();
  return proportional.empty() ? faces[0] : proportional;
}

HFONT MakeFont(const FontLayout& font, int dpi) {
  // The program's texts are Japanese: the font must carry Shift-JIS's
  // characters, whichever face stands in for the named one, and be
  // proportional, as the named one is.
  // A negative height is the character height in design pixels; it scales
  // with the screen like every other size of the layout.
  return CreateFontW(Scale(font.Height, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                     FaceFor(font.Name).c_str());
}

FormWindow* WindowOf(HWND handle) { return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA)); }

HWND HandleOf(const TControl& control) { return static_cast<HWND>(control.NativeHandle); }

// A label is at least as wide as its text, as a label that sizes itself to
// its caption is; a substitute for the designer's font may run wider. The
// text keeps a little room at its right, where the last glyph's edge may
// reach past its advance, and a label that would then pass the form's edge
// widens the form to hold it.
void FitLabel(HWND label) {
  HWND form = GetParent(label);
  RECT bounds;
  GetWindowRect(label, &bounds);
  MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&bounds), 2);
  const int length = GetWindowTextLengthW(label);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(label, text.data(), length + 1);
  HDC dc = GetDC(label);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(label, dc);
  const int needed = extent.cx + std::max<int>(metrics.tmAveCharWidth / 2, 2);
  const int width = bounds.right - bounds.left;
  if (needed <= width) return;
  SetWindowPos(label, nullptr, 0, 0, needed, bounds.bottom - bounds.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(form, &client);
  const int overflow = bounds.left + needed - client.right;
  if (overflow > 0) {
    RECT outer;
    GetWindowRect(form, &outer);
    SetWindowPos(form, nullptr, outer.left - overflow / 2, outer.top, outer.right - outer.left + overflow,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// A bar's range reaches its control at once, which a conversion sets once.
// Its position, which a conversion of many small entries changes for each,
// reaches it with the window's next round of events or before a dialog
// opens over it (ShowPendingProgress): every paint a person can see shows
// the entries written, and the window is painted once a round instead of
// once an entry.
void ShowProgress(FormWindow& window, const TProgressBar& bar, bool now) {
  auto shown =
      std::find_if(window.bars.begin(), window.bars.end(), [&](const ShownProgress& s) { return s.bar == &bar; });
  if (shown == window.bars.end()) shown = window.bars.insert(window.bars.end(), {&bar, 0, -1, -1});
  HWND handle = HandleOf(bar);
  if (shown->min != bar.Min || shown->max != bar.Max) {
    SendMessageW(handle, PBM_SETRANGE32, static_cast<WPARAM>(bar.Min.get()), static_cast<LPARAM>(bar.Max.get()));
    shown->min = bar.Min;
    shown->max = bar.Max;
    // The control keeps its position inside the new range by itself.
    now = true;
    shown->position = -1;
  }
  if (shown->position == bar.Position) return;
  if (now) {
    SendMessageW(handle, PBM_SETPOS, static_cast<WPARAM>(bar.Position.get()), 0);
    shown->position = bar.Position;
  } else {
    window.positionsPending = true;
  }
}

void ShowPendingProgress() {
  FormWindow* window = State().main;
  if (window == nullptr || !window->positionsPending) return;
  window->positionsPending = false;
  for (const ShownProgress& shown : window->bars) ShowProgress(*window, *shown.bar, true);
}

// Focus must not stay on a control that has just been disabled, or the
// keyboard would do nothing until the user clicks somewhere. The system
// takes the focus from a window as it disables it and gives it to none, so
// the caller tells whether the control had it. Called once the control is
// disabled, so that it is never handed the focus back; with no other
// control enabled the form itself keeps it.
void MoveFocusFrom(HWND disabled) {
  HWND form = GetParent(disabled);
  HWND next = GetNextDlgTabItem(form, disabled, FALSE);
  SetFocus(next != nullptr && next != disabled && IsWindowEnabled(next) ? next : form);
}

// A button that the program enables takes the keyboard when nothing that
// can use it has it: after the open dialog the form itself holds the focus,
// or will be given it once active again, and a key pressed then would do
// nothing. So 中止 has the keyboard whenever a conversion enables it.
void OfferFocusTo(HWND enabled) {
  HWND form = GetParent(enabled);
  HWND focus = GetFocus();
  if (focus == form || (focus != nullptr && IsChild(form, focus) && !IsWindowEnabled(focus))) {
    SetFocus(enabled);
    return;
  }
  FormWindow* window = WindowOf(form);
  if (focus == nullptr && window != nullptr &&
      (window->lastFocus == nullptr || !IsWindow(window->lastFocus) || !IsWindowEnabled(window->lastFocus))) {
    window->lastFocus = enabled;
  }
}

LRESULT CALLBACK FormProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  FormWindow* window = WindowOf(handle);
  switch (message) {
    case WM_COMMAND:
      if (window != nullptr && HIWORD(wParam) == BN_CLICKED) {
        const int index = static_cast<int>(LOWORD(wParam)) - kFirstControlId;
        if (index >= 0 && static_cast<std::size_t>(index) < window->controls.size()) {
          if (auto* button = dynamic_cast<TButton*>(window->controls[static_cast<std::size_t>(index)])) {
            events::ButtonPressed(*button);
          }
        }
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      // Labels are drawn on the form's face colour in the window-text colour.
      HDC dc = reinterpret_cast<HDC>(wParam);
      const int face = window != nullptr ? ColorIndexOf(window->form->Layout().Color) : COLOR_BTNFACE;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(face));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(face));
    }
    case WM_ACTIVATE:
      if (window != nullptr && LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(handle, focus)) window->lastFocus = focus;
      }
      break;
    case WM_SETFOCUS: {
      HWND target = window != nullptr ? window->lastFocus : nullptr;
      if (target == nullptr || !IsWindow(target) || !IsWindowEnabled(target)) {
        target = GetNextDlgTabItem(handle, nullptr, FALSE);
      }
      if (target != nullptr && IsWindowEnabled(target)) SetFocus(target);
      return 0;
    }
    case WM_SETCURSOR:
      if (State().busy && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::string> paths;
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        paths.push_back(win32::Narrow(path.c_str(), length));
      }
      DragFinish(drop);
      if (window != nullptr) events::FilesDropped(*window->form, paths);
      return 0;
    }
    case DM_GETDEFID: {
      // Enter presses the button that has the focus, as Space does.
      HWND focus = GetFocus();
      wchar_t focusClass[16] = {};
      if (focus != nullptr && IsChild(handle, focus) && GetClassNameW(focus, focusClass, 16) > 0 &&
          lstrcmpiW(focusClass, L"Button") == 0) {
        return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
      }
      return 0;
    }
    case WM_CLOSE:
      // The form decides (OnCloseQuery) and closes once its handlers have
      // returned.
      if (window != nullptr) {
        events::CloseRequested(*window->form);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(handle, message, wParam, lParam);
}

void RegisterFormClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = FormProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  // The executable's icon, resource 1 of portemina-conv.rc.
  windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kFormClass;
  RegisterClassExW(&windowClass);
}

HWND CreateControl(FormWindow& window, TControl& control, int id) {
  const ControlLayout& layout = control.Layout;
  const wchar_t* windowClass = L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  switch (layout.Kind) {
    case ControlKind::Label:
      style |= SS_LEFTNOWORDWRAP;
      break;
    case ControlKind::Button:
      windowClass = L"BUTTON";
      style |= BS_PUSHBUTTON | WS_TABSTOP;
      break;
    case ControlKind::ProgressBar:
      windowClass = PROGRESS_CLASSW;
      break;
  }
  if (!control.Enabled) style |= WS_DISABLED;
  const int dpi = window.dpi;
  HWND handle =
      CreateWindowExW(0, windowClass, win32::Widen(control.Caption).c_str(), style, Scale(layout.Left, dpi),
                      Scale(layout.Top, dpi), Scale(layout.Width, dpi), Scale(layout.Height, dpi), window.handle,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  HFONT font = window.fonts.front();
  if (layout.HasOwnFont) {
    font = MakeFont(layout.Font, dpi);
    window.fonts.push_back(font);
  }
  SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (layout.Kind == ControlKind::Label) FitLabel(handle);
  return handle;
}

// Hands a message to its window. The main window handles the dialog keys
// itself: Tab between the buttons, Space and Enter to press them.
void Dispatch(MSG& message) {
  HWND main = State().main != nullptr ? State().main->handle : nullptr;
  if (main == nullptr || !IsDialogMessageW(main, &message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

void Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterFormClass();
}

void CreateFormWindow(TForm& form) {
  const FormLayout& layout = form.Layout();
  auto* window = new FormWindow;
  window->form = &form;
  window->dpi = ScreenDpi();
  const int dpi = window->dpi;

  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  if (layout.CanMaximize) style |= WS_MAXIMIZEBOX;
  if (layout.CanResize) style |= WS_THICKFRAME;
  // The layout's size is the outer one; the window sits in the middle of
  // the desktop.
  const int width = Scale(layout.Width, dpi);
  const int height = Scale(layout.Height, dpi);
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  window->handle = CreateWindowExW(0, kFormClass, win32::Widen(form.Caption).c_str(), style, left, top, width, height,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window->handle == nullptr) {
    delete window;
    throw Exception("the main window could not be created");
  }
  SetClassLongPtrW(window->handle, GCLP_HBRBACKGROUND,
                   reinterpret_cast<LONG_PTR>(GetSysColorBrush(ColorIndexOf(layout.Color))));
  window->fonts.push_back(MakeFont(layout.Font, dpi));
  SendMessageW(window->handle, WM_SETFONT, reinterpret_cast<WPARAM>(window->fonts.front()), FALSE);
  SetWindowLongPtrW(window->handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  form.NativeHandle = window;
  State().main = window;

  // Tab moves between controls in the order they were created.
  for (TControl* control : InTabOrder(form)) {
    const int id = kFirstControlId + static_cast<int>(window->controls.size());
    window->controls.push_back(control);
    control->NativeHandle = CreateControl(*window, *control, id);
    if (auto* bar = dynamic_cast<TProgressBar*>(control)) ShowProgress(*window, *bar, true);
  }

  if (form.OnDropFiles) DragAcceptFiles(window->handle, TRUE);
  ShowWindow(window->handle, SW_SHOWDEFAULT);
  UpdateWindow(window->handle);
}

void DestroyFormWindow(TForm& form) {
  auto* window = static_cast<FormWindow*>(form.NativeHandle);
  if (window == nullptr) return;
  DestroyWindow(window->handle);
  for (HFONT font : window->fonts) DeleteObject(font);
  for (TControl* control : window->controls) control->NativeHandle = nullptr;
  State().main = nullptr;
  form.NativeHandle = nullptr;
  delete window;
}

void ControlChanged(TControl& control) {
  HWND handle = HandleOf(control);
  if (handle == nullptr) return;
  if (auto* bar = dynamic_cast<TProgressBar*>(&control)) {
    if (FormWindow* window = WindowOf(GetParent(handle))) ShowProgress(*window, *bar, false);
  } else {
    SetWindowTextW(handle, win32::Widen(control.Caption).c_str());
    if (control.Layout.Kind == ControlKind::Label) FitLabel(handle);
  }
  const bool enabled = control.Enabled;
  const bool wasEnabled = IsWindowEnabled(handle) != FALSE;
  // Asked only of a control being disabled: the bar comes here once an
  // entry, and under Wine the question is a request to its server.
  const bool hadFocus = !enabled && GetFocus() == handle;
  EnableWindow(handle, enabled ? TRUE : FALSE);
  if (!enabled && hadFocus) MoveFocusFrom(handle);
  if (enabled && !wasEnabled && control.Layout.Kind == ControlKind::Button) OfferFocusTo(handle);
}

void FocusControl(TControl& control) {
  HWND handle = HandleOf(control);
  if (handle == nullptr) return;
  if (auto* window = WindowOf(GetParent(handle))) window->lastFocus = handle;
  SetFocus(handle);
}

void CloseFormWindow(TForm& form) {
  auto* window = static_cast<FormWindow*>(form.NativeHandle);
  if (window == nullptr || State().main != window) return;
  State().quitRequested = true;
  PostQuitMessage(0);
}

void CursorChanged(TCursor cursor) {
  State().busy = cursor == crHourGlass;
  POINT pointer;
  GetCursorPos(&pointer);
  // The pointer changes at once if it is over the window, not at its next
  // move.
  SetCursorPos(pointer.x, pointer.y);
}

void FormChanged(TForm& form) {
  auto* window = static_cast<FormWindow*>(form.NativeHandle);
  if (window != nullptr) SetWindowTextW(window->handle, win32::Widen(form.Caption).c_str());
}

void RunMessageLoop(TForm& mainForm) {
  MSG message;
  while (!State().quitRequested) {
    ShowPendingProgress();
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Dispatch(message);
  }
  DestroyFormWindow(mainForm);
}

void ProcessMessages() {
  // A round of messages is a request to the system (under Wine, to its
  // server) that costs more than writing a small entry: rounds asked for
  // within 20 ms of the last one are left out, so a conversion of many
  // small entries runs them every 20 ms, not once an entry. No person sees
  // a wait that short, and a click on 中止 is taken within 20 ms, before the
  // entry that starts then.
  constexpr auto kRoundInterval = std::chrono::milliseconds(20);
  static std::chrono::steady_clock::time_point lastRound;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastRound < kRoundInterval) return;
  lastRound = now;
  // Messages after a close are still handled, so the window keeps
  // painting while a conversion runs to its end.
  ShowPendingProgress();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      State().quitRequested = true;
    } else {
      Dispatch(message);
    }
  }
}

}  // namespace vcl::backend

namespace vcl::win32 {

HWND DialogOwner() {
  // The window a dialog opens over shows what the program last set.
  backend::ShowPendingProgress();
  const auto* main = backend::State().main;
  return main != nullptr && IsWindow(main->handle) ? main->handle : nullptr;
}

LOGFONTW WindowFont() {
  LOGFONTW font{};
  const auto* main = backend::State().main;
  if (main != nullptr && GetObjectW(main->fonts.front(), sizeof font, &font) == sizeof font) return font;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  font = metrics.lfMessageFont;
  font.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(font.lfFaceName, backend::FaceFor(std::string()).c_str(), LF_FACESIZE);
  return font;
}

}  // namespace vcl::win32
