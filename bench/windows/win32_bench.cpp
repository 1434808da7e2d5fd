// The Windows goals of `make bench`, measured under Wine: the tool, driven
// through its window as a user drives it (変換, the archive chosen in the
// dialog, until the end message shows), against the Windows I/O floor
// (portemina_win32_io_floor), alternating A B C A B C and taking medians:
//
//   4,000 stored entries of 16 B into an empty folder      goal <= 1.5
//   the same archive again over its outputs                goal <= 4.0
//   one stored entry of 256 MiB into an empty folder       goal <= 1.10
//
// Each ratio is of the costs beyond a conversion of an empty archive, which
// each side also runs: what the tool's window does around a conversion is
// the same whatever the archive, and the goals are of the cost per entry.
// The floor is timed by its own clock, from the archive's opening to the
// last file's closing, which it prints, not from outside its process: Wine
// starts a console host beside a console program, and how much of that
// start the process waits for depends on how long it runs (an empty
// archive's run waits for all of it, 0.085 s against 0.035 s from a shell;
// a run of 256 MiB for little), so that the process's time less an empty
// run's would take too much off long runs (one stored entry of 256 MiB:
// 0.12 s left of the floor's own 0.165 s). The floor is also run with the
// tool's own output step in place of plain CreateFileW, which tells the
// output's share of the tool's cost from the window's and the converter's.
//
//   portemina_win32_bench TOOL FLOOR WORK    (Windows paths; WORK a folder)

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/win32/win32_text.h"
#include "tests/support/archive_builder.h"
#include "tests/windows/tool_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using driver::ToolWindow;

constexpr int kRuns = 5;
fs::path gFloor;
fs::path gWork;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

fs::path NewFolder(const std::string& name) {
  static int made = 0;
  const fs::path folder = gWork / (name + "-" + std::to_string(++made));
  fs::create_directories(folder);
  return folder;
}

// One conversion by the tool in `folder`, to the end message.
double ToolRun(const fs::path& archive, const fs::path& folder) {
  ToolWindow tool(folder);
  ToolWindow::Click(tool.StartButton());
  HWND dialog = tool.WaitForOpenDialog();
  // From the moment the dialog has gone, as Wine takes seconds to close it
  // (the same for every archive), to the end message; looked for every
  // millisecond.
  ToolWindow::EnterFileName(dialog, archive.wstring());
  while (IsWindow(dialog)) Sleep(1);
  const Clock::time_point start = Clock::now();
  HWND box = nullptr;
  while ((box = tool.MessageBoxNow()) == nullptr) Sleep(1);
  const double seconds = Since(start);
  const std::string message = ToolWindow::MessageText(box);
  ToolWindow::PressOk(box);
  if (message != driver::kFinished || tool.Close() != 0) {
    std::fprintf(stderr, "portemina_win32_bench: the tool said %s\n", message.c_str());
    std::exit(1);
  }
  return seconds;
}

// One run of the floor in `folder`: the seconds it reports.
double FloorRun(const wchar_t* mode, const fs::path& archive, const fs::path& folder) {
  std::wstring commandLine =
      L"\"" + gFloor.wstring() + L"\" " + mode + L" \"" + archive.wstring() + L"\" \"" + folder.wstring() + L"\"";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0) || !SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0)) {
    std::fprintf(stderr, "portemina_win32_bench: no pipe for the floor\n");
    std::exit(1);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(gFloor.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "portemina_win32_bench: the floor did not start\n");
    std::exit(1);
  }
  CloseHandle(writeEnd);
  std::string said;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) said.append(buffer, got);
  CloseHandle(readEnd);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  char* end = nullptr;
  const double seconds = std::strtod(said.c_str(), &end);
  if (status != 0 || end == said.c_str()) {
    std::fprintf(stderr, "portemina_win32_bench: the floor failed\n");
    std::exit(1);
  }
  return seconds;
}

void WriteArchive(const fs::path& path, int entries, std::size_t size) {
  fixture::ArchiveBuilder builder;
  for (int i = 0; i < entries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05d.BIN", i);
    builder.Add(name, fixture::Bytes(size, static_cast<std::uint8_t>(i)));
  }
  driver::Write(path, builder.Build());
}

// A side of a comparison: one timed run into the folder it is given.
using Side = std::function<double(const fs::path& folder)>;

struct Sides {
  const char* name;
  Side side;
};

// Each side's median time for `archive` into fresh folders, and, with
// `again`, a second run into the same folder over the first run's outputs.
struct Medians {
  double fresh, again;
};

std::vector<Medians> Measure(const std::vector<Sides>& sides, bool again, int runs) {
  std::vector<std::vector<double>> fresh(sides.size()), over(sides.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t s = 0; s < sides.size(); ++s) {
      const fs::path folder = NewFolder(sides[s].name);
      fresh[s].push_back(sides[s].side(folder));
      if (again) over[s].push_back(sides[s].side(folder));
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  }
  std::vector<Medians> medians;
  for (std::size_t s = 0; s < sides.size(); ++s) medians.push_back({Median(fresh[s]), again ? Median(over[s]) : 0});
  return medians;
}

void Report(const char* what, double tool, double floor, double toolFixed, double floorFixed, double goal) {
  const double ratio = (tool - toolFixed) / (floor - floorFixed);
  std::printf(
      "%-44s wall %7.3f s against %7.3f s of the Windows I/O floor (beyond the empty archive's %.3f s "
      "against %.3f s): ratio %.2f (goal <= %.2f) %s\n",
      what, tool, floor, toolFixed, floorFixed, ratio, goal, ratio <= goal ? "meets goal" : "MISSES goal");
  if (ratio > goal)
    std::printf("%-44s where the time goes: bench/notes.md, \"The Windows output step under Wine\"\n", "");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: portemina_win32_bench TOOL FLOOR WORK\n");
    return 2;
  }
  _wputenv_s(L"PORTEMINA_TOOL", argv[1]);
  gFloor = argv[2];
  gWork = argv[3];
  const fs::path empty = gWork / L"empty.dat", tiny = gWork / L"tiny.dat", large = gWork / L"large.dat";
  WriteArchive(empty, 0, 0);
  WriteArchive(tiny, 4000, 16);
  WriteArchive(large, 1, std::size_t{256} << 20);

  const auto sides = [](const fs::path& archive) {
    return std::vector<Sides>{
        {"tool", [=](const fs::path& folder) { return ToolRun(archive, folder); }},
        {"floor", [=](const fs::path& folder) { return FloorRun(L"plain", archive, folder); }},
        {"output", [=](const fs::path& folder) { return FloorRun(L"output", archive, folder); }},
    };
  };
  const std::vector<Medians> fixed = Measure(sides(empty), false, kRuns);
  const std::vector<Medians> small = Measure(sides(tiny), true, kRuns);
  Report("Windows 4,000 stored entries of 16 B", small[0].fresh, small[1].fresh, fixed[0].fresh, fixed[1].fresh, 1.5);
  Report("Windows the same again over its outputs", small[0].again, small[1].again, fixed[0].fresh, fixed[1].fresh,
         4.0);
  // What the tool's output step alone takes: the floor with it in place of
  // CreateFileW, against the plain floor.
  for (const auto& [what, output, floor] :
       {std::tuple<const char*, double, double>{"into an empty folder", small[2].fresh, small[1].fresh},
        {"over its outputs", small[2].again, small[1].again}}) {
    const double share = (output - fixed[2].fresh) / (floor - fixed[1].fresh);
    std::printf("%-44s the tool's output step alone %.2f of the floor's cost an entry, %.3f ms against %.3f ms\n",
                (std::string("Windows 4,000 of 16 B ") + what).c_str(), share, (output - fixed[2].fresh) / 4,
                (floor - fixed[1].fresh) / 4);
  }
  // The output step's share is of small entries only: the tool and the
  // plain floor for the large one.
  std::vector<Sides> largeSides = sides(large);
  largeSides.pop_back();
  const std::vector<Medians> big = Measure(largeSides, false, 3);
  Report("Windows one stored entry of 256 MiB", big[0].fresh, big[1].fresh, fixed[0].fresh, fixed[1].fresh, 1.10);
  return 0;
}
