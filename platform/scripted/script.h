#pragma once

#include <optional>

#include "platform/controls.h"

// What a harness that runs the program inside its own process (the fuzz
// targets) may ask of the scripted user, beyond what SCRIPT_ variables say
// when a process starts.
namespace vcl::script {

// The user clicks `form`'s 中止 at the event processing `rounds` from now
// (0: the next); nullopt: never.
void ScheduleStop(TForm& form, std::optional<unsigned long long> rounds);

}  // namespace vcl::script
