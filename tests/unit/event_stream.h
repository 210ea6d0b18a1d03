#pragma once

// A stream of input events of every kind, drawn from a source of choices:
// random numbers for the randomized test, the fuzzer's bytes for the fuzzer.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <span>

#include "playback/input_event.h"

namespace velmo::testing {

// Where the decisions come from.
class Choices {
 public:
  virtual ~Choices() = default;
  // A number in 0 .. n - 1 (n > 0).
  virtual std::uint32_t Below(std::uint32_t n) = 0;
  virtual std::uint32_t Bits() = 0;
  // No decisions left: the stream should end.
  virtual bool Exhausted() const = 0;
};

class RandomChoices final : public Choices {
 public:
  explicit RandomChoices(std::uint64_t seed) : random_(seed) {}
  std::uint32_t Below(std::uint32_t n) override { return static_cast<std::uint32_t>(random_() % n); }
  std::uint32_t Bits() override { return static_cast<std::uint32_t>(random_()); }
  bool Exhausted() const override { return false; }

 private:
  std::mt19937_64 random_;
};

// Reads decisions from bytes; once they run out every answer is 0.
class ByteChoices final : public Choices {
 public:
  explicit ByteChoices(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t Below(std::uint32_t n) override;
  std::uint32_t Bits() override;
  bool Exhausted() const override { return next_ >= bytes_.size(); }

 private:
  std::uint8_t Byte() { return next_ < bytes_.size() ? bytes_[next_++] : 0; }
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

// Draws the input events the handlers receive: characters of every kind
// (steering keys, near misses, any code unit, typed UTF-8 text), pointer
// moves with any coordinates (on the picture, off it, huge, infinite, not a
// number, or from any pixel position), clicks. Events that end the program
// (Escape, double-click, close) come only when asked for, or rarely when
// `endings` is set.
class EventStream {
 public:
  EventStream(Choices& choices, bool endings) : choices_(choices), endings_(endings) {}

  InputEvent Next();
  // One of the three ways the program is ended.
  InputEvent Ending();

 private:
  char16_t AnyCharacter();
  float AnyCoordinate(bool across);
  int AnyPixel();
  Choices& choices_;
  bool endings_;
  std::deque<InputEvent> typed_;  // the rest of a text typed at once
};

}  // namespace velmo::testing
