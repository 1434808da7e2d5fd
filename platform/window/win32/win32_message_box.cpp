// The message box: the system's own where its font can show the text, else
// one of the program's own in the main window's face, which behaves alike.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/window/backend.h"
#include "platform/system/win32/win32_text.h"
#include "platform/window/win32/win32_window.h"

namespace vcl::backend {

namespace {

// The system's box draws its text in the system's message font, and shows
// a box for each character that font has no glyph for: a desktop without
// a Japanese message font (Wine with a non-Japanese locale) would show the
// program's messages as rows of boxes. Line breaks and tabs are laid out,
// not drawn, so they need no glyph.
bool SystemFontShows(const std::wstring& text) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return false;
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  if (font == nullptr) return false;
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, font);
  std::vector<WORD> glyphs(text.size());
  const DWORD found =
      GetGlyphIndicesW(screen, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  DeleteObject(font);
  if (found == GDI_ERROR) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= L' ' && glyphs[i] == 0xFFFF) return false;
  }
  return true;
}

// The ids the parts of the system's box have, which tools that read boxes
// (and the program's tests) look for: the text's static, the icon's and
// the OK button.
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

struct OwnBox {
  std::wstring caption;
  std::wstring text;
  bool error;
  HFONT font;
};

// The text's layout: wrapped between words, and inside a word too long for
// a line (a path), as a multi-line edit control wraps.
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX;

SIZE TextExtent(HDC dc, const std::wstring& text, int maxWidth) {
  RECT bounds{0, 0, maxWidth, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, kTextFormat | DT_CALCRECT);
  return {std::min<LONG>(bounds.right, maxWidth), bounds.bottom};
}

// Sizes the box to its text and puts it in the middle of its owner (of the
// screen when it has none), inside the work area of the owner's monitor.
// The text wraps at three fifths of that width, so that a long path makes
// a box of a few lines rather than one line across the screen; the box is
// at least as wide as its caption needs in the title bar.
void LayOut(HWND box, const OwnBox& request) {
  HWND owner = GetWindow(box, GW_OWNER);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : box, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  const int workWidth = work.right - work.left;

  NONCLIENTMETRICSW nonClient{};
  nonClient.cbSize = sizeof nonClient;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof nonClient, &nonClient, 0);
  HFONT captionFont = CreateFontIndirectW(&nonClient.lfCaptionFont);
  HDC dc = GetDC(box);
  HGDIOBJ previous = SelectObject(dc, captionFont);
  SIZE caption{};
  GetTextExtentPoint32W(dc, request.caption.c_str(), static_cast<int>(request.caption.size()), &caption);
  SelectObject(dc, request.font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int line = metrics.tmHeight;
  const int margin = line;
  const int iconSize = request.error ? GetSystemMetrics(SM_CXICON) : 0;
  const int textLeft = margin + (request.error ? iconSize + margin : 0);
  const SIZE text = TextExtent(dc, request.text, workWidth * 3 / 5);
  SIZE ok{};
  GetTextExtentPoint32W(dc, L"OK", 2, &ok);
  SelectObject(dc, previous);
  ReleaseDC(box, dc);
  DeleteObject(captionFont);
  // Room beside the caption for the icon and the buttons of a title bar,
  // and for a window manager's face, which is often larger and bold.
  const int captionWidth = caption.cx * 3 / 2 + 6 * GetSystemMetrics(SM_CXSIZE);

  const int buttonWidth = std::max<int>(ok.cx + 2 * line, line * 6);
  const int buttonHeight = line * 2;
  const int contentHeight = std::max<int>(text.cy, iconSize);
  const int clientWidth = std::max(
      {static_cast<int>(textLeft + text.cx + margin), buttonWidth + 2 * margin, std::min(captionWidth, workWidth)});
  const int clientHeight = margin + contentHeight + margin + buttonHeight + margin;

  SetWindowPos(GetDlgItem(box, kTextId), nullptr, textLeft, margin + (contentHeight - text.cy) / 2, text.cx, text.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (request.error) {
    SetWindowPos(GetDlgItem(box, kIconId), nullptr, margin, margin + (contentHeight - iconSize) / 2, iconSize, iconSize,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetWindowPos(GetDlgItem(box, IDOK), nullptr, (clientWidth - buttonWidth) / 2, clientHeight - margin - buttonHeight,
               buttonWidth, buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);

  RECT outer{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
  const int width = std::min<int>(outer.right - outer.left, workWidth);
  const int height = std::min<int>(outer.bottom - outer.top, work.bottom - work.top);
  RECT around = work;
  if (owner != nullptr) GetWindowRect(owner, &around);
  const int left = std::clamp<int>((around.left + around.right - width) / 2, work.left, work.right - width);
  const int top = std::clamp<int>((around.top + around.bottom - height) / 2, work.top, work.bottom - height);
  SetWindowPos(box, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND AddControl(HWND box, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, HFONT font) {
  HWND control = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// A dialog's own keys do what they do in the system's box: Enter presses
// the default button OK, Space the focused one, and Escape, Alt+F4 and the
// close box send IDCANCEL; each of them closes the box.
INT_PTR CALLBACK OwnBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto& request = *reinterpret_cast<const OwnBox*>(lParam);
      SetWindowTextW(box, request.caption.c_str());
      AddControl(box, L"STATIC", request.text.c_str(), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kTextId, request.font);
      if (request.error) {
        HWND icon = AddControl(box, L"STATIC", nullptr, SS_ICON, kIconId, request.font);
        SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_ERROR)), 0);
      }
      HWND ok = AddControl(box, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, request.font);
      LayOut(box, request);
      SetFocus(ok);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(box, IDOK);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// A modal dialog of no controls, made in memory; they are added when it
// starts. The words after the header name no menu, the standard dialog
// class and an empty title.
void ShowOwnBox(const OwnBox& request) {
  struct alignas(DWORD) Template {
    DLGTEMPLATE header;
    WORD menu, windowClass, title;
  } dialog{};
  dialog.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog.header, win32::DialogOwner(), OwnBoxProc,
                          reinterpret_cast<LPARAM>(&request));
}

}  // namespace

// The sound is the one the system's box makes for its kind.
void ShowMessageBox(BoxKind kind, const std::string& caption, const std::string& text) {
  const bool error = kind == BoxKind::Error;
  const std::wstring wideText = win32::Widen(text);
  const std::wstring wideCaption = win32::Widen(caption);
  if (SystemFontShows(wideText)) {
    MessageBoxW(win32::DialogOwner(), wideText.c_str(), wideCaption.c_str(), MB_OK | (error ? MB_ICONSTOP : 0));
    return;
  }
  const LOGFONTW face = win32::WindowFont();
  HFONT font = CreateFontIndirectW(&face);
  MessageBeep(error ? MB_ICONSTOP : MB_OK);
  ShowOwnBox({wideCaption, wideText, error, font});
  DeleteObject(font);
}

}  // namespace vcl::backend
