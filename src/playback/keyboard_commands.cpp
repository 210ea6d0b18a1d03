#include "playback/keyboard_commands.h"

#include <array>
#include <utility>

namespace velmo {
namespace {

// The keys listed in the window caption and the command each one writes.
constexpr std::array<std::pair<char16_t, CommandCode>, 7> kKeyCommands{{
    {u'-', PlayBackward},
    {u'+', PlayForward},
    {u',', PlayForward},
    {u'/', StepBack},
    {u'*', StepForward},
    {u' ', StepForward},
    {u'.', StepForward},
}};

}  // namespace

std::optional<CommandCode> CommandForCharacter(char16_t code) {
  for (const auto& [key, command] : kKeyCommands) {
    if (key == code) return command;
  }
  return std::nullopt;
}

Flow OnKeyPress(PlaybackState& state, char16_t code) {
  if (code == EscapeCode) return Flow::End;
  if (auto command = CommandForCharacter(code)) state.Command = *command;
  return Flow::Continue;
}

}  // namespace velmo
