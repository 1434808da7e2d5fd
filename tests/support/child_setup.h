#pragma once

// Test-only: the situations a test puts the tool's process into between
// fork and exec, so that only that process meets them: limits, and a mount
// namespace of its own in which folders of the system are hidden.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

// One step in the child; false when the system refuses it, and then the
// child ends with kChildSetupRefused instead of starting the tool.
using ChildSetup = std::function<bool()>;
constexpr int kChildSetupRefused = 125;

ChildSetup LimitAddressSpace(std::uint64_t bytes);
ChildSetup LimitFileSize(std::uint64_t bytes);

// An empty tmpfs over each folder, in a mount namespace of the child's own:
// what the folders hold is gone for the tool and for no one else.
ChildSetup HideFolders(std::vector<std::string> folders);

// Runs `action` from a second process once the tool has written `bytes`:
// the step forks a watcher in the tool's process before it starts, which
// follows the tool's count of bytes written.
ChildSetup AfterWriting(unsigned long long bytes, std::function<void()> action);

// Why this machine does not let a process make mounts of its own (no
// privilege, no namespaces), or empty when it does: tried in a child
// process, so that nothing here changes. A test that needs them skips with
// this reason.
std::string PrivateMountsRefused();

// Moves this process into a mount namespace of its own, whose mounts are
// no one else's; false when the system refuses.
bool EnterPrivateMountNamespace();

}  // namespace fixture
