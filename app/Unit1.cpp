#include "app/Unit1.h"

#include <chrono>
#include <memory>

#include "app/conversion_messages.h"
#include "archive/conversion.h"
#include "platform/window/application.h"
#include "platform/window/dialogs.h"
#include "platform/system/paths.h"
#include "platform/window/registry.h"
#include "platform/window/screen.h"

using namespace vcl;

TForm1* Form1 = nullptr;

namespace {

const char kConvertingText[] = "変換中．．．";
const char kStoppedText[] = "変換中止しました。";
const char kFinishedText[] = "変換終了しました。";
// The outputs go next to the executable; when the system cannot tell where
// that is, there is no folder to write to, and none is guessed.
const char kNoOutputFolderText[] = "出力先のフォルダが分かりません！";
const char kArchiveFilter[] = "ポルテミナ(*.dat)|*.DAT|All files (*.*)|*.*";

const char kInstallKey[] = "\\Software\\HALVOS\\PORTEMI\\";
const char kInstallValue[] = "InstallFolder";

template <typename T>
T* Bind(TForm& form, const char* name) {
  T* control = form.FindControl<T>(name);
  if (control == nullptr) throw Exception(std::string("form has no control ") + name);
  return control;
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  LoadLayout(Form1Layout());
  MessageLabel = Bind<TLabel>(*this, "MessageLabel");
  StartButton = Bind<TButton>(*this, "StartButton");
  StopButton = Bind<TButton>(*this, "StopButton");
  ProgressBar = Bind<TProgressBar>(*this, "ProgressBar");
  StartButton->OnClick = [this](TObject* sender) { StartButtonClick(sender); };
  StopButton->OnClick = [this](TObject* sender) { StopButtonClick(sender); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnDropFiles = [this](TObject* sender, const std::vector<std::string>& files) { FormDropFiles(sender, files); };

  // Empty when the executable's path is unknown: then nothing is converted.
  const std::string exePath = ParamStr(0);
  if (!exePath.empty()) BaseDir = FolderPrefixOf(exePath);
}

TForm1::~TForm1() = default;

// Without an output folder nothing is converted, however the archive came.
bool TForm1::OutputFolderKnown() {
  if (!BaseDir.empty()) return true;
  ShowMessage(kNoOutputFolderText);
  return false;
}

void TForm1::StartButtonClick(TObject*) {
  if (!OutputFolderKnown()) return;
  StartButton->Enabled = false;

  auto dialog = std::make_unique<TOpenDialog>(nullptr);
  dialog->Filter = kArchiveFilter;
  dialog->FilterIndex = 1;
  dialog->Options = {ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing};
  std::string folder;
  if (GetInstallFolder(folder)) dialog->InitialDir = folder;

  if (dialog->Execute()) ConvertFile(dialog->FileName);

  dialog.reset();
  StartButton->Enabled = true;
  // The keyboard is back where it started, so Space converts again.
  StartButton->SetFocus();
}

void TForm1::ConvertFile(const std::string& path) {
  MessageLabel->Caption = kConvertingText;
  StopRequested = false;
  StopButton->Enabled = true;
  ProgressBar->Max = 0;
  ProgressBar->Position = 0;

  Converting = true;
  Screen->Cursor = crHourGlass;
  ConvertArchive(path);
  Screen->Cursor = crDefault;

  MessageBeep(MB_ICONEXCLAMATION);
  ShowMessage(StopRequested ? kStoppedText : kFinishedText);
  Converting = false;
  StopButton->Enabled = false;
  // Back to the prompt the form description gives the label.
  MessageLabel->Caption = MessageLabel->Layout.Caption;
}

// The converter's host: the window between entries and around them.
class TForm1::ConversionHost final : public archive::ConversionHost {
 public:
  explicit ConversionHost(TForm1& form) : form_(form) {}

  // A click on 中止 is delivered here, and sets StopRequested.
  bool StopBeforeEntry() override {
    lastEvents_ = Clock::now();
    Application->ProcessMessages();
    return form_.StopRequested;
  }

  // During a long entry the window repaints and takes a click or a close,
  // which the next entry sees; every 20 ms, as a round of events costs
  // more than writing a piece does, and a person sees no pause shorter.
  void BetweenPieces() override {
    const Clock::time_point now = Clock::now();
    if (now - lastEvents_ < kEventsInterval) return;
    lastEvents_ = now;
    Application->ProcessMessages();
  }
  void SetProgressMaximum(std::uint16_t entries) override { form_.ProgressBar->Max = entries; }
  void StepProgress() override { form_.ProgressBar->Position = form_.ProgressBar->Position + 1; }

  // An output that could not be made or written whole is the failure step:
  // after its message the process ends.
  void Report(archive::Outcome outcome, const std::string& subject) override {
    if (outcome == archive::Outcome::Written) return;
    ShowMessage(ConversionMessage(outcome, subject));
    if (archive::IsOutputFailure(outcome)) Halt(1);
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kEventsInterval{20};

  TForm1& form_;
  Clock::time_point lastEvents_;
};

void TForm1::ConvertArchive(const std::string& path) {
  ConversionHost host(*this);
  archive::ConvertEntries(path, BaseDir, host);
}

void TForm1::StopButtonClick(TObject*) { RequestStop(); }

// The stop is taken between two entries, which may be seconds away; 中止 is
// greyed at once, so that the press is seen to have been taken.
void TForm1::RequestStop() {
  StopRequested = true;
  StopButton->Enabled = false;
}

// Closing the window during a conversion is a press of 中止: the entry in
// progress is finished, the end steps run, then the window closes.
void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
  if (Converting) RequestStop();
  CanClose = true;
}

// Archives dropped on the idle window are converted one after another, each
// as if it had been chosen in the dialog, with its own progress and end
// message; a stop ends the conversion under way and leaves the rest. While
// the dialog is open or a conversion runs, 変換 is disabled and a drop is
// ignored.
void TForm1::FormDropFiles(TObject*, const std::vector<std::string>& FileNames) {
  if (!StartButton->Enabled || !OutputFolderKnown()) return;
  StartButton->Enabled = false;
  for (const std::string& path : FileNames) {
    ConvertFile(path);
    if (StopRequested) break;
  }
  StartButton->Enabled = true;
  StartButton->SetFocus();
}

bool TForm1::GetInstallFolder(std::string& folder) {
  auto registry = std::make_unique<TRegistry>();
  registry->RootKey = HKEY_CURRENT_USER;
  bool found = false;
  if (registry->OpenKeyReadOnly(kInstallKey) && registry->ValueExists(kInstallValue)) {
    folder = registry->ReadString(kInstallValue);
    found = true;
  }
  registry->CloseKey();
  return found;
}
