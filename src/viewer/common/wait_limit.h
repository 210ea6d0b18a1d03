#pragma once

#include <chrono>
#include <optional>

namespace velmo {

// Until when a wait may last, the one convention of the native windows: a
// point on the steady clock (one that has passed: not at all, only what has
// come already is taken), or none (WaitForEver): until something comes.
// Always a point, never a length: a stopped and continued program then
// waits no longer than it would have.
using WaitLimit = std::optional<std::chrono::steady_clock::time_point>;

inline constexpr WaitLimit NoWait = std::chrono::steady_clock::time_point{};
inline constexpr WaitLimit WaitForEver = std::nullopt;

}  // namespace velmo
