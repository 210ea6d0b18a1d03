#pragma once

// The behaviour of the viewer written down a second time, as tables of data,
// without using the playback library: a yardstick the randomized test and
// the fuzzer hold the real loop and handlers against. docs/rules.md states
// the same rules in words.
//
// The model writes the play state and a pending command as one number, the
// last written winning: -2 step back, -1 play backward, 0 paused, 1 playing,
// 2 step forward, 3 play forward; and each direction as a 0-or-1 flag.

#include <cstdint>
#include <optional>
#include <string_view>

#include "playback/input_event.h"

namespace velmo::model {

inline constexpr int kFrames = 24;
inline constexpr char16_t kEscape = 27;
inline constexpr float kStartDelay = 1000000;
inline constexpr float kScrubDelay = 10000;

// Keyboard table: the characters that write a command. Escape ends the
// program; every other character does nothing.
struct KeyRow {
  std::u16string_view characters;
  int command;
};
inline constexpr KeyRow kKeyTable[] = {
    {u"-", -1},
    {u"+,", 3},
    {u"/", -2},
    {u"* .", 2},
};

// Pointer state table: what each gesture does in each mode.
enum class Mode { Normal, Scrub };
enum class Gesture { Move, Click, DoubleClick };
enum class Action {
  PaceFromPosition,   // Delay <- X * 30 * Y
  StepByDirection,    // Delay <- 10000; Command <- 2 or -2; LastY <- Y
  SaveAndEnterScrub,  // saved copies <- play state; mode <- scrub
  LeaveAndRestore,    // mode <- normal; play state <- saved copies
  EndProgram,
};
struct PointerRow {
  Mode mode;
  Gesture gesture;
  Action action;
};
inline constexpr PointerRow kPointerTable[] = {
    {Mode::Normal, Gesture::Click, Action::SaveAndEnterScrub},
    {Mode::Normal, Gesture::Move, Action::PaceFromPosition},
    {Mode::Normal, Gesture::DoubleClick, Action::EndProgram},
    {Mode::Scrub, Gesture::Click, Action::LeaveAndRestore},
    {Mode::Scrub, Gesture::Move, Action::StepByDirection},
    {Mode::Scrub, Gesture::DoubleClick, Action::EndProgram},
};

// Command table: how the loop turns a pending one-shot command into a step
// and a play state, tested in this order. The frame moves by
// `step + flag_weight * (reverse + forward)`.
struct CommandRow {
  int code;
  int step;
  int flag_weight;
  int forward_after;
  int reverse_after;
  int command_after;
};
inline constexpr CommandRow kCommandTable[] = {
    {-1, -1, 0, 0, 1, 1},  // PlayBackward
    {3, +1, 0, 1, 0, 1},   // PlayForward
    {-2, -1, +1, 0, 0, 0}, // StepBack
    {2, +1, -1, 0, 0, 0},  // StepForward
};
// Codes the loop leaves between iterations, and the ones it takes as above.
inline constexpr int kPaused = 0;
inline constexpr int kPlaying = 1;

// What the rules give as the viewer sees it: f is the frame on screen when a
// command takes effect.
enum class Before { Paused, PlayingForward, PlayingBackward, PlayingAtStart };
enum class Then { PlaysForward, PlaysBackward, StaysPaused };
struct GiveRow {
  Before before;
  int command;  // the command the keys write
  int first;    // frame shown by the iteration that takes it, from f
  Then then;
};
inline constexpr GiveRow kWhatTheRulesGive[] = {
    {Before::Paused, 3, +2, Then::PlaysForward},
    {Before::Paused, -1, -2, Then::PlaysBackward},
    {Before::Paused, 2, +1, Then::StaysPaused},
    {Before::Paused, -2, -1, Then::StaysPaused},
    {Before::PlayingForward, 3, +2, Then::PlaysForward},
    {Before::PlayingForward, -1, -2, Then::PlaysBackward},
    {Before::PlayingForward, 2, 0, Then::StaysPaused},
    {Before::PlayingForward, -2, 0, Then::StaysPaused},
    {Before::PlayingBackward, 3, +2, Then::PlaysForward},
    {Before::PlayingBackward, -1, -2, Then::PlaysBackward},
    {Before::PlayingBackward, 2, 0, Then::StaysPaused},
    {Before::PlayingBackward, -2, 0, Then::StaysPaused},
    {Before::PlayingAtStart, 3, +2, Then::PlaysForward},
    {Before::PlayingAtStart, -1, -2, Then::PlaysBackward},
    {Before::PlayingAtStart, 2, +1, Then::StaysPaused},
    {Before::PlayingAtStart, -2, -1, Then::StaysPaused},
};

// How the frame moves in the iterations after a row's first: +1, -1 or 0.
int Motion(Then then);

// The playback fields as the model keeps them.
struct ModelState {
  int frame = 0;
  int command = 0;
  int forward = 0;
  int reverse = 0;
  float delay = 0;
  int scrub = 0;
  float last_y = 0;
  int saved_command = 0;
  int saved_forward = 0;
  int saved_reverse = 0;
};

int Wrap(int frame);

// The command a character writes, from the keyboard table.
std::optional<int> CommandFor(char16_t character);

// The row of the pointer table for a gesture in the current mode.
const PointerRow& PointerRowFor(const ModelState& state, Gesture gesture);

// The row of the "what the rules give" table for a play state left by the
// loop and a command taken from it; nothing for a state none of its rows
// describes (one a leaving of scrub mode restored, say).
std::optional<GiveRow> WhatTheRulesGive(int command_left, int forward, int reverse, int command);

// Pause after a frame in microseconds: floor(Delay) + 1 counts for a Delay
// of 0 or more, none otherwise (a NaN is not 0 or more either).
double PauseCounts(float delay);

// Applies one input event; false once it ends the program.
bool Apply(ModelState& state, const InputEvent& event);

// The start of playback after loading.
void StartPlayback(ModelState& state);

// Carries out the pending command and moves the frame (the first half of an
// iteration in docs/rules.md); returns the store slot the loop then shows.
std::int64_t Iterate(ModelState& state);

}  // namespace velmo::model
