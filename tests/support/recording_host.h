#pragma once

// The converter's caller in the tests that run the library alone: it keeps
// every outcome with its subject and the thread of every call, runs what a
// test gives it between the pieces of an entry, where a window would run its
// events, and stops before an entry only when told to.

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/conversion.h"

namespace fixture {

class RecordingHost final : public archive::ConversionHost {
 public:
  bool StopBeforeEntry() override {
    threads.push_back(std::this_thread::get_id());
    return stop;
  }
  void BetweenPieces() override {
    threads.push_back(std::this_thread::get_id());
    ++betweenPieces;
    if (onBetweenPieces) onBetweenPieces();
  }
  void SetProgressMaximum(std::uint16_t) override { threads.push_back(std::this_thread::get_id()); }
  void StepProgress() override { threads.push_back(std::this_thread::get_id()); }
  void Report(archive::Outcome outcome, const std::string& subject) override {
    threads.push_back(std::this_thread::get_id());
    reports.emplace_back(outcome, subject);
  }

  // The outcomes alone, in order.
  std::vector<archive::Outcome> Outcomes() const {
    std::vector<archive::Outcome> outcomes;
    for (const auto& report : reports) outcomes.push_back(report.first);
    return outcomes;
  }

  // What the test does between the pieces of an entry; it may set `stop`,
  // which the next entry's question is answered with.
  std::function<void()> onBetweenPieces;
  bool stop = false;

  std::vector<std::pair<archive::Outcome, std::string>> reports;
  int betweenPieces = 0;
  // The thread of every call, in order.
  std::vector<std::thread::id> threads;
};

}  // namespace fixture
