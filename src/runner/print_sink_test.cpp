/*
 * Tests the printing sink and the scripted keyboard. A fixture sends the sink's output through a
 * text report into captured standard output, so each test compares the exact lines an operation
 * prints. The tests cover the line for each operation, refused taps and clicks on held keys and
 * buttons, releases, the counters the summary reads, and exact-match lookups in fakeKeys. A
 * recording report shows that the sink hands over structured events, and that its refusals and
 * counts do not depend on the report's form.
 */
#include "runner/print_sink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "base/format.h"
#include "runner/text_report.h"

namespace larkbench {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// The sink prints through the text report, as a run without --json does.
class PrintSink : public ::testing::Test {
 protected:
  // What f printed to standard output through the sink.
  std::string printed(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    // f runs between the start of capture and the flush. The text report writes into out, so out
    // must be flushed before the capture is read, or lines still buffered would be missing from
    // the result.
    f();
    out.Flush();
    return ::testing::internal::GetCapturedStdout();
  }

  // Members are built in declaration order. out comes before text and ledger comes before sink,
  // because text writes to out and sink keeps text and a pointer to ledger.
  Output out;
  textReport text{out};
  plugin::SyntheticLedger ledger{base::RealClock()};
  printSink sink{text, ledger};
};

// Table-driven: each case names one sink operation and the exact line it must print, or "" when it
// must print nothing.
TEST_F(PrintSink, EachOperationPrintsItsLine) {
  struct tc {
    const char* name;
    std::function<void(printSink&)> op;
    const char* line;
  } cases[] = {
      {"tap", [](printSink& s) { s.Tap("f1"); }, "  KEY PRESS  \"f1\"\n"},
      {"tap quotes", [](printSink& s) { s.Tap("a\"b"); }, "  KEY PRESS  \"a\\\"b\"\n"},
      {"hold", [](printSink& s) { s.Hold("__override", "w"); }, "  KEY HOLD   \"w\" (by __override)\n"},
      {"hold button", [](printSink& s) { s.HoldButton("__override", "left"); },
       "  MOUSE HOLD  left (by __override)\n"},
      {"move", [](printSink& s) { s.MoveTo(10, -20); }, "  MOUSE MOVE  10,-20\n"},
      {"click", [](printSink& s) { s.Click(1, 2, "right"); }, "  MOUSE CLICK right at 1,2\n"},
      {"counter-release", [](printSink& s) { s.CounterRelease("w"); }, "  COUNTER-RELEASE \"w\"\n"},
      {"release owner of nothing", [](printSink& s) { s.ReleaseOwner("nobody"); }, ""},
      {"release all of nothing", [](printSink& s) { s.ReleaseAll(); }, ""},
  };
  // Each case gets a fresh sink, so a hold left by one case (such as "w" by __override) cannot
  // turn a later case's tap into a refusal. The "" cases show that releasing when nothing is held
  // prints nothing.
  for (const tc& c : cases) {
    printSink s(text, ledger);
    EXPECT_EQ(printed([&] { c.op(s); }), c.line) << c.name;
  }
}

TEST_F(PrintSink, HeldKeysAndButtonsRefuseTapsAndClicksUntilReleased) {
  base::MaybeError tapErr, clickErr;
  EXPECT_EQ(printed([&] {
              sink.Hold("__override", "w");
              sink.HoldButton("__override", "left");
              tapErr = sink.Tap("w");
              clickErr = sink.Click(5, 6, "left");
              // MaybeError converts to true only when there is an error, so EXPECT_FALSE means the
              // tap of "W" succeeded, as the fifth expected line confirms.
              EXPECT_FALSE(sink.Tap("W"));  // the lookup is exact: W is not the held w
            }),
            "  KEY HOLD   \"w\" (by __override)\n"
            "  MOUSE HOLD  left (by __override)\n"
            "  KEY PRESS  \"w\" REFUSED (held by __override, as the real keyboard would refuse)\n"
            "  MOUSE CLICK left REFUSED (held by __override, as the real pointer would refuse)\n"
            "  KEY PRESS  \"W\"\n");
  // ASSERT rather than EXPECT because the next line dereferences tapErr, which would be invalid if
  // there were no error.
  ASSERT_TRUE(tapErr);
  EXPECT_EQ(tapErr->msg,
            "key \"w\" is currently held by __override; it cannot be tapped until that hold ends");
  ASSERT_TRUE(clickErr);
  EXPECT_EQ(clickErr->msg,
            "the left button is currently held by __override; it cannot be clicked until that hold "
            "ends");

  std::pair<std::vector<std::string>, std::vector<std::string>> released;
  EXPECT_EQ(printed([&] {
              released = sink.ReleaseOwner("__override");
              sink.Tap("w");
            }),
            "  RELEASE ALL of __override: keys [w] buttons [left]\n"
            "  KEY PRESS  \"w\"\n");
  EXPECT_THAT(released.first, ElementsAre("w"));
  EXPECT_THAT(released.second, ElementsAre("left"));
  // taps records only accepted taps: "W", then "w" after the release. The refused "w" is absent.
  EXPECT_THAT(sink.taps, ElementsAre("W", "w"));
  EXPECT_EQ(sink.mouseOps, 0);  // the refused click is not counted
}

// Holds are sets per owner, so holding "w" twice by "a" leaves one entry, which a single
// ReleaseAll frees. Yet each call still prints and counts.
TEST_F(PrintSink, HoldingTwiceCountsTwiceAndOneReleaseFrees) {
  EXPECT_EQ(printed([&] {
              sink.Hold("a", "w");
              sink.Hold("a", "w");
              sink.Hold("b", "e");
              sink.HoldButton("b", "right");
              sink.ReleaseAll();
              sink.ReleaseAll();  // nothing left: silent
              sink.Tap("w");
            }),
            "  KEY HOLD   \"w\" (by a)\n"
            "  KEY HOLD   \"w\" (by a)\n"
            "  KEY HOLD   \"e\" (by b)\n"
            "  MOUSE HOLD  right (by b)\n"
            "  RELEASE EVERYTHING\n"
            "  KEY PRESS  \"w\"\n");
  // 4 = two holds of "w", one of "e", one of "right". Every accepted Hold and HoldButton is
  // counted, duplicates included.
  EXPECT_EQ(sink.overrideHolds, 4);
  // After ReleaseAll no owner holds anything, so releasing "a" returns no keys.
  EXPECT_THAT(sink.ReleaseOwner("a").first, IsEmpty());
}

TEST_F(PrintSink, CountersFeedTheSummary) {
  printed([&] {
    sink.Tap("1");
    sink.Tap("2");
    sink.MoveTo(1, 1);
    sink.Click(1, 1, "left");
    sink.HoldButton("o", "middle");
    sink.Click(1, 1, "middle");  // refused: not counted
    sink.CounterRelease("w");
    sink.CounterRelease("w");
    sink.CounterRelease("e");
  });
  EXPECT_THAT(sink.taps, ElementsAre("1", "2"));
  // 2 = the move plus the accepted left click. The middle click is refused because "o" holds
  // middle, and a refusal does not count.
  EXPECT_EQ(sink.mouseOps, 2);
  EXPECT_EQ(sink.overrideHolds, 1);
  // Each CounterRelease call counts, repeats included: w, w, e gives 3.
  EXPECT_EQ(sink.counterReleases, 3);
  EXPECT_EQ(sink.Ledger(), &ledger);
  auto [keys, buttons] = sink.HeldBy("o");
  EXPECT_THAT(keys, IsEmpty());
  EXPECT_THAT(buttons, UnorderedElementsAre("middle"));
}

TEST(FakeKeys, ReportsTheScriptedKeyboardExactly) {
  // Arguments: held keys, one-shot presses, held buttons, idle milliseconds and pointer position.
  // The checks below show each value is returned exactly as given.
  fakeKeys keys({"w", "esc"}, {"f9"}, {"left"}, 1073741824, 1280, 800);
  EXPECT_TRUE(keys.Down("w"));
  EXPECT_FALSE(keys.Down("W"));
  EXPECT_TRUE(keys.Button("left"));
  EXPECT_FALSE(keys.Button("right"));
  EXPECT_EQ(keys.IdleMs(), 1073741824);
  plugin::KeyState::Pointer ptr = keys.Mouse();
  EXPECT_EQ(ptr.x, 1280);
  EXPECT_EQ(ptr.y, 800);
  EXPECT_TRUE(ptr.ok);
  // A press is delivered once for the whole run; held keys never change.
  EXPECT_FALSE(keys.TakePressed("F9"));
  EXPECT_TRUE(keys.TakePressed("f9"));
  EXPECT_FALSE(keys.TakePressed("f9"));
  EXPECT_TRUE(keys.Down("w"));
}

// A report that keeps what the sink handed it, one line of text per thing.
class sinkRecord : public Report {
 public:
  void Notice(std::string_view) override {}
  void Log(const std::string&, std::string_view) override {}
  void Scenario(std::int64_t, std::string_view) override {}
  void Attempt(const plugin::InputAttempt&) override {}
  // Formats every field of the event, so the expected lines check defaults (at=0,0, empty owner)
  // as well as the fields each operation sets.
  void Input(const sinkEvent& ev) override {
    lines.push_back(base::Sprintf("%s key=%s owner=%s at=%d,%d refused=%v keys=%v buttons=%v",
                                  ev.op, ev.key, ev.owner, ev.x, ev.y, ev.refused, ev.keys,
                                  ev.buttons));
  }
  void Header(const runHeader&) override {}
  void Tick(const tickView&) override {}
  void Summary(const runSummary&) override {}

  std::vector<std::string> lines;
};

// What the sink hands its report says what it did, refusals included, in place of any text; its
// refusals and counts are the same whatever the report.
TEST_F(PrintSink, ReportsWhatItDid) {
  sinkRecord record;
  printSink s(record, ledger);
  EXPECT_EQ(printed([&] {
              s.Hold("__override", "w");
              // A refused tap returns an error, so EXPECT_TRUE holds even though no text is
              // printed.
              EXPECT_TRUE(s.Tap("w"));
              s.Tap("1");
              s.Click(3, 4, "right");
              s.ReleaseOwner("__override");
              // The owner release has already freed "w", so ReleaseAll finds nothing held and
              // hands the report no event. That is why record.lines has five entries, not six.
              s.ReleaseAll();
            }),
            "");
  // On the refused press, owner names the holder (__override), not the caller.
  EXPECT_THAT(record.lines,
              ElementsAre("hold key=w owner=__override at=0,0 refused=false keys=[] buttons=[]",
                          "press key=w owner=__override at=0,0 refused=true keys=[] buttons=[]",
                          "press key=1 owner= at=0,0 refused=false keys=[] buttons=[]",
                          "click key=right owner= at=3,4 refused=false keys=[] buttons=[]",
                          "release_owner key= owner=__override at=0,0 refused=false keys=[w] "
                          "buttons=[]"));
  EXPECT_THAT(s.taps, ElementsAre("1"));
  EXPECT_EQ(s.mouseOps, 1);
  EXPECT_EQ(s.overrideHolds, 1);
}

}  // namespace
}  // namespace larkbench
