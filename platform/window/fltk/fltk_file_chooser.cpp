// The open-file dialog on the Linux desktop: GTK's where the user's FLTK
// settings allow it and GTK 3 or 2 is there, else FLTK's own chooser, set up
// to behave as a user of the desktop expects.

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/system/os.h"
#include "platform/window/application.h"
#include "platform/window/backend.h"
#include "platform/window/fltk/fltk_backend.h"
#include "platform/window/fltk/fltk_home_snapshot.h"

namespace vcl::backend {

using namespace vcl::fltk;

namespace {

const char kDialogTitle[] = "ファイルを開く";
const char kOpenLabel[] = "開く";

// The patterns of one choice as the choosers match them (without regard to
// case): "*.*" matches every name, as on Windows, with or without a dot.
std::vector<std::string> ChooserPatterns(const std::string& patterns) {
  std::vector<std::string> list;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = patterns.find(';', start);
    const std::string pattern = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    list.push_back(pattern == "*.*" ? "*" : pattern);
    if (end == std::string::npos) return list;
    start = end + 1;
  }
}

// The same as one pattern of FLTK's chooser: several become "{a,b}".
std::string FltkPattern(const std::string& patterns) {
  const std::vector<std::string> list = ChooserPatterns(patterns);
  std::string joined;
  for (std::size_t i = 0; i < list.size(); ++i) joined += (i > 0 ? "," : "") + list[i];
  return list.size() > 1 ? "{" + joined + "}" : joined;
}

// The text of a choice: the program's description as it is when it names
// its patterns itself, as "ポルテミナ(*.dat)" does, else followed by them.
std::string ChoiceText(const FileFilter& filter) {
  if (filter.Description.find('(') != std::string::npos) return filter.Description;
  return filter.Description + " (" + filter.Pattern + ")";
}

// GTK's dialog where it is installed and the user's FLTK settings allow it
// (FNFCUsesGTK, on unless set off).
bool UsesGtkChooser() { return Fl::option(Fl::OPTION_FNFC_USES_GTK) && GtkChooserAvailable(); }

bool ExecuteGtkChooser(const OpenDialogRequest& request, std::string& fileName) {
  // The choices' texts are shown as the program gives them; GTK's own texts
  // come in the desktop's language.
  GtkChooserRequest gtk;
  gtk.Title = kDialogTitle;
  for (const FileFilter& choice : request.Filters)
    gtk.Choices.push_back({choice.Description, ChooserPatterns(choice.Pattern)});
  gtk.Selected = request.SelectedFilter;
  gtk.Folder = request.InitialDir;
  gtk.Accepts = request.Accepts;
  return RunGtkChooser(gtk, fileName);
}

// FLTK's own chooser speaks Japanese, as the program does.
void UseJapaneseLabels() {
  Fl_File_Chooser::add_favorites_label = "お気に入りに追加";
  Fl_File_Chooser::all_files_label = "すべてのファイル (*)";
  Fl_File_Chooser::custom_filter_label = "フィルタを指定...";
  Fl_File_Chooser::existing_file_label = "存在するファイルを選択してください。";
  Fl_File_Chooser::favorites_label = "お気に入り";
  Fl_File_Chooser::filename_label = "ファイル名:";
  Fl_File_Chooser::filesystems_label = "ファイルシステム";
  Fl_File_Chooser::manage_favorites_label = "お気に入りの整理";
  Fl_File_Chooser::new_directory_label = "新しいフォルダの名前:";
  Fl_File_Chooser::new_directory_tooltip = "新しいフォルダを作る";
  Fl_File_Chooser::preview_label = "プレビュー";
  Fl_File_Chooser::save_label = "保存";
  Fl_File_Chooser::show_label = "種類:";
  Fl_File_Chooser::hidden_label = "隠しファイルを表示";
  fl_cancel = "キャンセル";
  fl_close = "閉じる";
}

template <typename T>
T* FindChild(Fl_Group& group) {
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* child = group.child(i);
    if (auto* found = dynamic_cast<T*>(child)) return found;
    if (Fl_Group* inner = child->as_group()) {
      if (T* found = FindChild<T>(*inner)) return found;
    }
  }
  return nullptr;
}

// The parts of FLTK's chooser that are changed, found in its window, and
// the callbacks they had.
struct ChooserParts {
  Fl_File_Chooser* chooser = nullptr;
  std::vector<std::string> patterns;  // one per choice of the program's
  Fl_Choice* kinds = nullptr;
  Fl_File_Browser* files = nullptr;
  Fl_File_Input* name = nullptr;
  Fl_Callback* kindsCallback = nullptr;
  void* kindsData = nullptr;
  Fl_Callback* nameCallback = nullptr;
  void* nameData = nullptr;
};

// The chooser filters by the text between a choice's parentheses; the
// program's own patterns are used instead, so the text is shown as given.
void ApplyPattern(ChooserParts& parts) {
  const int choice = parts.kinds->value();
  if (choice < 0 || static_cast<std::size_t>(choice) >= parts.patterns.size()) return;
  parts.files->filter(parts.patterns[static_cast<std::size_t>(choice)].c_str());
  if (parts.chooser->shown()) parts.chooser->rescan_keep_filename();
}

void KindChosen(Fl_Widget* widget, void* data) {
  auto& parts = *static_cast<ChooserParts*>(data);
  parts.kindsCallback(widget, parts.kindsData);
  ApplyPattern(parts);
}

// The chooser makes a typed name absolute against the process's working
// folder, not the folder it shows, and writes the result back at every
// keystroke: a name typed bare is made absolute against the folder shown
// first, as the user means it. A path typed whole (from "/" or "~") is left
// as typed until Return: at each keystroke the chooser would move to the
// folder typed so far and rewrite the field under the typing, so that the
// first "/" empties it and the path comes out scrambled.
void NameTyped(Fl_Widget* widget, void* data) {
  auto& parts = *static_cast<ChooserParts*>(data);
  const std::string typed = parts.name->value();
  const bool entered = Fl::event() == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
  if (!typed.empty() && (typed[0] == '/' || typed[0] == '~')) {
    if (entered) parts.nameCallback(widget, parts.nameData);
    return;
  }
  const char* shown = parts.chooser->directory();
  if (!typed.empty() && typed[0] != '$' && shown != nullptr && *shown != '\0') {
    const std::string folder = shown;
    const int cursor = parts.name->position() + static_cast<int>(folder.size()) + 1;
    parts.name->value((folder + (folder.back() == '/' ? "" : "/") + typed).c_str());
    parts.name->position(folder.back() == '/' ? cursor - 1 : cursor);
  }
  parts.nameCallback(widget, parts.nameData);
}

// FLTK's chooser is laid out for 96 pixels per inch; it grows with the
// desktop's resolution as the main window does: every widget's place,
// size and text.
constexpr double kChooserDpi = 96.0;

// Every widget's place and size is in the window's coordinates; each is
// scaled alone, as a group's own resizing would move its children again.
void ScaleWidget(Fl_Widget& widget, double factor) {
  const auto scaled = [factor](int value) { return static_cast<int>(std::lround(value * factor)); };
  widget.labelsize(static_cast<Fl_Fontsize>(scaled(widget.labelsize())));
  if (auto* input = dynamic_cast<Fl_Input_*>(&widget)) {
    input->textsize(static_cast<Fl_Fontsize>(scaled(input->textsize())));
  }
  if (auto* menu = dynamic_cast<Fl_Menu_*>(&widget)) menu->textsize(static_cast<Fl_Fontsize>(scaled(menu->textsize())));
  if (auto* browser = dynamic_cast<Fl_Browser_*>(&widget)) {
    browser->textsize(static_cast<Fl_Fontsize>(scaled(browser->textsize())));
    browser->scrollbar_size(scaled(Fl::scrollbar_size()));
  }
  if (auto* files = dynamic_cast<Fl_File_Browser*>(&widget)) {
    files->iconsize(static_cast<uchar>(scaled(files->iconsize())));
  }
  const int x = widget.as_window() != nullptr ? widget.x() : scaled(widget.x());
  const int y = widget.as_window() != nullptr ? widget.y() : scaled(widget.y());
  widget.Fl_Widget::resize(x, y, scaled(widget.w()), scaled(widget.h()));
  if (Fl_Group* group = widget.as_group()) {
    for (int i = 0; i < group->children(); ++i) ScaleWidget(*group->child(i), factor);
    group->init_sizes();
  }
}

// Before the chooser is shown.
void ScaleChooser(Fl_Window& window) {
  const double factor = ScreenDpi() / kChooserDpi;
  if (std::abs(factor - 1.0) < 0.01) return;
  ScaleWidget(window, factor);
  window.size_range(window.w() * 2 / 3, window.h() * 2 / 3);
}

// Centred on the main window, within the work area of its monitor.
void PlaceChooser(Fl_Window& window) {
  Fl_Window* owner = MainWindow();
  if (owner == nullptr || !owner->shown()) return;
  int sx = 0, sy = 0, sw = 0, sh = 0;
  WorkAreaOf(owner, sx, sy, sw, sh);
  const int x = owner->x() + (owner->w() - window.w()) / 2;
  const int y = owner->y() + (owner->h() - window.h()) / 2;
  window.position(std::max(sx, std::min(x, sx + sw - window.w())), std::max(sy, std::min(y, sy + sh - window.h())));
}

bool ExecuteFltkChooser(const OpenDialogRequest& request, std::string& fileName) {
  UseJapaneseLabels();
  std::string filter;
  ChooserParts parts;
  bool listsEverything = false;
  for (const FileFilter& choice : request.Filters) {
    filter += (filter.empty() ? "" : "\t") + ChoiceText(choice);
    parts.patterns.push_back(FltkPattern(choice.Pattern));
    listsEverything = listsEverything || ChoiceText(choice).find("(*)") != std::string::npos;
  }
  const std::string folder = request.InitialDir.empty() ? "." : request.InitialDir;
  Fl_File_Chooser chooser(folder.c_str(), filter.c_str(), Fl_File_Chooser::SINGLE, kDialogTitle);
  chooser.ok_label(kOpenLabel);
  // A preview of an archive is a folder icon or "?": none is offered.
  chooser.preview(0);
  chooser.previewButton->hide();
  chooser.showHiddenButton->position(chooser.previewButton->x(), chooser.showHiddenButton->y());
  // The chooser's alert ("choose an existing file") carries the program's
  // title, as every message box does.
  fl_message_title_default(Application->Title.c_str());
  fl_message_font(FL_HELVETICA, static_cast<Fl_Fontsize>(std::lround(FL_NORMAL_SIZE * ScreenDpi() / kChooserDpi)));
  Fl_Window& chooserWindow = *chooser.newButton->window();
  ScaleChooser(chooserWindow);
  parts.chooser = &chooser;
  Fl_Window* window = nullptr;
  // The chooser puts itself under the pointer as it is shown; it is moved
  // before the window manager places it.
  const auto show = [&]() -> Fl_Window& {
    chooser.show();
    window = Fl::first_window();
    PlaceChooser(*window);
    return *window;
  };
  ShowDialog(show, MainWindow(), kDialogTitle);
  parts.kinds = FindChild<Fl_Choice>(*window);
  parts.files = FindChild<Fl_File_Browser>(*window);
  parts.name = FindChild<Fl_File_Input>(*window);
  if (parts.kinds == nullptr || parts.files == nullptr || parts.name == nullptr) {
    chooser.hide();
    return false;
  }
  // The chooser adds its own "all files" choice after the program's when
  // none of them lists everything; the program's "All files" does that.
  if (!listsEverything && parts.kinds->size() > static_cast<int>(parts.patterns.size()) + 2) {
    parts.kinds->remove(static_cast<int>(parts.patterns.size()));
  }
  parts.kindsCallback = parts.kinds->callback();
  parts.kindsData = parts.kinds->user_data();
  parts.kinds->callback(&KindChosen, &parts);
  parts.nameCallback = parts.name->callback();
  parts.nameData = parts.name->user_data();
  parts.name->callback(&NameTyped, &parts);
  chooser.filter_value(static_cast<int>(request.SelectedFilter));
  ApplyPattern(parts);

  bool chosen = false;
  for (;;) {
    while (chooser.shown()) Fl::wait();
    const char* value = chooser.value();
    if (value == nullptr || *value == '\0') break;
    const std::string path = value;
    // A folder opens; a choice refused is none, and the dialog stays.
    if (os::IsFolder(path)) {
      chooser.directory(path.c_str());
    } else if (request.Accepts(path)) {
      fileName = path;
      chosen = true;
      break;
    }
    ShowDialog(show, MainWindow(), kDialogTitle);
  }
  return chosen;
}

}  // namespace

bool ExecuteOpenDialog(const OpenDialogRequest& request, std::string& fileName) {
  // The press that opened the dialog must not count as the first half of
  // a double click on whatever lies under the pointer in it.
  Fl::event_is_click(0);
  // FLTK's chooser stores its settings in the user's home; they are put
  // back as they were.
  const HomeSnapshot kept = FltkSettings();
  const bool chosen = UsesGtkChooser() ? ExecuteGtkChooser(request, fileName) : ExecuteFltkChooser(request, fileName);
  kept.Restore();
  return chosen;
}

}  // namespace vcl::backend
