#include "playback/keyboard_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_viewer.h"
#include "playback/playback_loop.h"
#include "playback/pointer_control.h"
#include "playback_model.h"
#include "state_text.h"

namespace velmo {
namespace {

using testing::FakeViewer;
using testing::StateText;

// A state with every field set to something no key writes, so that any
// stray write shows.
PlaybackState Busy() {
  PlaybackState s;
  s.Frame = 5;
  s.Motion = {.Play = PlayState::Playing, .Heading = Direction::Forward};
  s.Delay = 321.5f;
  s.LastY = 4.25f;
  s.SavedMotion = {.Heading = Direction::Backward, .Pending = Command::PlayBackward};
  return s;
}

TEST(OnKeyPress, EachCaptionKeyWritesItsCommandAndNothingElse) {
  // The keys and their commands as the model writes them down.
  for (const model::KeyRow& row : model::kKeyTable) {
    for (char16_t code : row.characters) {
      PlaybackState s = Busy();
      PlaybackState expected = Busy();
      expected.Motion.Pending = testing::CommandOfModelCode(row.command);
      EXPECT_EQ(OnKeyPress(s, code), Flow::Continue) << "key '" << char(code) << "'";
      EXPECT_EQ(StateText(s), StateText(expected)) << "key '" << char(code) << "'";
      EXPECT_TRUE(s == expected) << "key '" << char(code) << "' wrote the play state under its command";
    }
  }
}

TEST(OnKeyPress, EscapeEndsAndWritesNothing) {
  PlaybackState s = Busy();
  EXPECT_EQ(OnKeyPress(s, EscapeCode), Flow::End);
  EXPECT_EQ(StateText(s), StateText(Busy()));
}

TEST(OnKeyPress, EveryOtherCharacterLeavesTheStateAlone) {
  const std::u16string ignored{
      u'a', u'A', u'z', u'0', u'5', u'9', u'\r', u'\n', u'\t', u'\0', u'\x7f', u'=', u'_', u'<',
      u'\u00E9',  // é
      u'\u012B',  // ī: its low byte is '+'
      u'\u011B',  // ě: its low byte is Escape
      u'\u2212',  // the minus sign, not the hyphen
      u'\uFF0B',  // fullwidth plus
      u'\u00D7', u'\u00F7', u'\uFFFD',
      u'\xD83D',  // half of a surrogate pair
  };
  struct Before {
    PlayState play;
    std::optional<Command> pending;
  };
  for (const Before before : {Before{PlayState::Paused, std::nullopt}, Before{PlayState::Playing, std::nullopt},
                              Before{PlayState::Playing, Command::StepForward},
                              Before{PlayState::Playing, Command::PlayBackward}}) {
    for (const char16_t code : ignored) {
      PlaybackState s = Busy();
      s.Motion.Play = before.play;
      s.Motion.Pending = before.pending;
      const std::string unchanged = StateText(s);
      EXPECT_EQ(OnKeyPress(s, code), Flow::Continue) << "code " << int(code);
      EXPECT_EQ(StateText(s), unchanged) << "code " << int(code);
    }
  }
}

// Keys typed within one pause: the last one that maps to a command decides.
TEST(KeysInOnePause, TheLastMappedKeyWinsAndOthersChangeNothing) {
  struct Case {
    std::u16string typed;
    int shown;  // frame the next iteration shows, paused on frame 5 before
  };
  const std::vector<Case> cases{
      {u"+a/5\r", 4},  // "/" after "+": one frame back, paused
      {u"/+x", 7},     // "+" after "/": two frames ahead, playing
      {u"-=_", 3},
      {u"a5\r=", 5},   // nothing mapped: stays paused
  };
  for (const Case& c : cases) {
    FakeViewer viewer;
    PlaybackState s;
    s.Frame = 5;
    s.Motion.Play = PlayState::Paused;
    s.Delay = 1000;
    std::int64_t at = 100;
    for (char16_t code : c.typed) viewer.At(at += 100, KeyPress{code});
    ASSERT_EQ(PauseAfterFrame(s, viewer), Flow::Continue);
    ASSERT_EQ(RunIteration(s, viewer), Flow::Continue);
    EXPECT_EQ(viewer.shown.back(), c.shown) << std::string(c.typed.begin(), c.typed.end());
  }
}

TEST(KeysInOnePause, NothingAfterEscapeIsHandled) {
  FakeViewer viewer;
  PlaybackState s;
  viewer.Queue(KeyPress{EscapeCode});
  viewer.Queue(KeyPress{u'+'});
  EXPECT_EQ(PauseAfterFrame(s, viewer), Flow::End);
  EXPECT_EQ(s.Motion, Motion{});
}

TEST(KeysInScrubMode, WorkAsUsualUntilTheNextPointerMove) {
  PlaybackState s;
  s.ScrubMode = true;
  OnKeyPress(s, u'+');
  EXPECT_EQ(s.Motion.Pending, Command::PlayForward);
  OnPointerMove(s, 1.0f, 2.0f);
  EXPECT_EQ(s.Motion.Pending, Command::StepForward);
}

}  // namespace
}  // namespace velmo
