#include "playback_model.h"

#include <cmath>
#include <variant>

namespace velmo::model {

int Wrap(int frame) { return ((frame % kFrames) + kFrames) % kFrames; }

std::optional<int> CommandFor(char16_t character) {
  for (const KeyRow& row : kKeyTable) {
    if (row.characters.find(character) != std::u16string_view::npos) return row.command;
  }
  return std::nullopt;
}

const PointerRow& PointerRowFor(const ModelState& state, Gesture gesture) {
  const Mode mode = state.scrub == 0 ? Mode::Normal : Mode::Scrub;
  for (const PointerRow& row : kPointerTable) {
    if (row.mode == mode && row.gesture == gesture) return row;
  }
  return kPointerTable[0];  // unreachable: the table covers every pair
}

std::optional<GiveRow> WhatTheRulesGive(int command_left, int forward, int reverse, int command) {
  std::optional<Before> before;
  if (command_left == kPaused && forward == 0 && reverse == 0) before = Before::Paused;
  if (command_left == kPlaying && forward == 1 && reverse == 0) before = Before::PlayingForward;
  if (command_left == kPlaying && forward == 0 && reverse == 1) before = Before::PlayingBackward;
  if (command_left == kPlaying && forward == 0 && reverse == 0) before = Before::PlayingAtStart;
  if (!before) return std::nullopt;
  for (const GiveRow& row : kWhatTheRulesGive) {
    if (row.before == *before && row.command == command) return row;
  }
  return std::nullopt;
}

int Motion(Then then) {
  switch (then) {
    case Then::PlaysForward:
      return 1;
    case Then::PlaysBackward:
      return -1;
    case Then::StaysPaused:
      break;
  }
  return 0;
}

double PauseCounts(float delay) {
  if (!(delay >= 0)) return 0;
  return std::floor(static_cast<double>(delay)) + 1;
}

namespace {

void Act(ModelState& s, Action action, const PointerMove* move) {
  switch (action) {
    case Action::PaceFromPosition:
      s.delay = static_cast<float>(static_cast<double>(move->X) * 30 * static_cast<double>(move->Y));
      break;
    case Action::StepByDirection:
      s.delay = kScrubDelay;
      s.command = move->Y >= s.last_y ? 2 : -2;
      s.last_y = move->Y;
      break;
    case Action::SaveAndEnterScrub:
      s.saved_command = s.command;
      s.saved_forward = s.forward;
      s.saved_reverse = s.reverse;
      s.scrub = 1;
      break;
    case Action::LeaveAndRestore:
      s.scrub = 0;
      s.command = s.saved_command;
      s.forward = s.saved_forward;
      s.reverse = s.saved_reverse;
      break;
    case Action::EndProgram:
      break;
  }
}

}  // namespace

bool Apply(ModelState& s, const InputEvent& event) {
  if (const auto* key = std::get_if<KeyPress>(&event)) {
    if (key->Code == kEscape) return false;
    if (const auto command = CommandFor(key->Code)) s.command = *command;
    return true;
  }
  if (std::holds_alternative<CloseRequest>(event)) return false;
  const auto* move = std::get_if<PointerMove>(&event);
  const Gesture gesture = move != nullptr                              ? Gesture::Move
                          : std::holds_alternative<Click>(event)       ? Gesture::Click
                                                                       : Gesture::DoubleClick;
  const Action action = PointerRowFor(s, gesture).action;
  Act(s, action, move);
  return action != Action::EndProgram;
}

void StartPlayback(ModelState& s) {
  s.command = kPlaying;
  s.delay = kStartDelay;
}

std::int64_t Iterate(ModelState& s) {
  for (const CommandRow& row : kCommandTable) {
    if (s.command != row.code) continue;
    s.frame = Wrap(s.frame + row.step + row.flag_weight * (s.reverse + s.forward));
    s.forward = row.forward_after;
    s.reverse = row.reverse_after;
    s.command = row.command_after;
  }
  if (s.command != kPaused && s.reverse == 0) s.frame = Wrap(s.frame + s.command);
  if (s.reverse == 1) s.frame = Wrap(s.frame - 1);
  return s.frame;
}

}  // namespace velmo::model
