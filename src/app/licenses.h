#pragma once

#include <cstdint>
#include <span>

namespace velmo {

// The program's licence (LICENSE) and the notices of the libraries built
// into velmo.exe (THIRD-PARTY-NOTICES.txt), in that order, as the build
// embeds them: every copy of the program carries them.
std::span<const std::span<const std::uint8_t>> EmbeddedLicenses();

}  // namespace velmo
