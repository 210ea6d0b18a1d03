#include "playback/keyboard_commands.h"

#include <array>
#include <utility>

namespace velmo {
namespace {

// The keys listed in the window caption and the command each one writes.
constexpr std::array<std::pair<char16_t, Command>, 7> kKeyCommands{{
    {u'-', Command::PlayBackward},
    {u'+', Command::PlayForward},
    {u',', Command::PlayForward},
    {u'/', Command::StepBack},
    {u'*', Command::StepForward},
    {u' ', Command::StepForward},
    {u'.', Command::StepForward},
}};

}  // namespace

std::optional<Command> CommandForCharacter(char16_t code) {
  for (const auto& [key, command] : kKeyCommands) {
    if (key == code) return command;
  }
  return std::nullopt;
}

Flow OnKeyPress(PlaybackState& state, char16_t code) {
  if (code == EscapeCode) return Flow::End;
  if (auto command = CommandForCharacter(code)) state.Motion.Pending = *command;
  return Flow::Continue;
}

}  // namespace velmo
