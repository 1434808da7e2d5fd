#pragma once

// The converter's caller in the tests that run the library alone: it never
// stops a conversion, keeps every outcome with its subject, and runs what a
// test gives it between the pieces of an entry, where a window would run
// its events.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "archive/conversion.h"

namespace fixture {

class RecordingHost final : public archive::ConversionHost {
 public:
  bool StopBeforeEntry() override { return false; }
  void BetweenPieces() override {
    if (betweenPieces) betweenPieces();
  }
  void SetProgressMaximum(std::uint16_t) override {}
  void StepProgress() override {}
  void Report(archive::Outcome outcome, const std::string& subject) override { reports.emplace_back(outcome, subject); }

  // The outcomes alone, in order.
  std::vector<archive::Outcome> Outcomes() const {
    std::vector<archive::Outcome> outcomes;
    for (const auto& report : reports) outcomes.push_back(report.first);
    return outcomes;
  }

  std::function<void()> betweenPieces;
  std::vector<std::pair<archive::Outcome, std::string>> reports;
};

}  // namespace fixture
