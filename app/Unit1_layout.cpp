// The main window's form description: positions and sizes in pixels at
// 120 pixels per inch, as the form designer stores them.

#include "app/Unit1.h"

using vcl::ControlKind;
using vcl::SystemColor;

namespace {

const vcl::FontLayout kFormFont{"ＭＳ Ｐゴシック", -15, SystemColor::WindowText};
const vcl::FontLayout kMessageFont{"ＭＳ Ｐゴシック", -20, SystemColor::WindowText};

}  // namespace

const vcl::FormLayout& Form1Layout() {
  static const vcl::FormLayout layout{
      "Form1",
      "「ポルテミナ」変換プログラム",
      463,
      230,
      /*CanMaximize=*/false,
      /*CanResize=*/false,
      SystemColor::BtnFace,
      kFormFont,
      {
          {"MessageLabel", ControlKind::Label, 32, 24, 395, 20, "変換ボタンを押してファイルを選択してください。", -1,
           true, kMessageFont},
          {"StartButton", ControlKind::Button, 80, 144, 89, 41, "変換", 0, false, kFormFont},
          {"StopButton", ControlKind::Button, 248, 144, 89, 41, "中止", 1, false, kFormFont},
          {"ProgressBar", ControlKind::ProgressBar, 48, 80, 361, 21, "", 2, false, kFormFont, 0, 100},
      }};
  return layout;
}
