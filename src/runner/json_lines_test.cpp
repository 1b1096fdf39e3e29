/*
 * Tests the --json writer at two levels. jsonLines and opJSON are driven directly into a
 * capturedOutput and the exact bytes are compared. One test instead runs the whole runner through
 * Run with --json, on two plugin files written to a temporary folder, and keeps only its tick
 * lines. The expected strings are whole lines as literals, so any change to field order, number
 * form or escaping fails a test. Parsing a line back with nlohmann::json shows whether the escapes
 * return the original text.
 */
#include "runner/json_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "runner/capture_test.h"
#include "runner/run.h"

namespace larkbench {
namespace {

using ::testing::ElementsAre;
using testing::capturedOutput;

// No text can add a line: line breaks, a forged object and every character a line reader might
// split at are escaped, and the line is ASCII only.
TEST(JsonLines, NoTextAddsOrForgesALine) {
  capturedOutput c;
  jsonLines json(c.out);
  // The text holds a newline, a whole tick object, CR LF, U+2028, U+2029 and U+0085 as UTF-8, a
  // file-separator control, a form feed and DEL. The plugin name carries a newline too, so both
  // fields are checked.
  const std::string forged = "a\n{\"type\":\"tick\",\"tick\":99}\r\n\u2028\u2029\u0085\x1c\f\x7f";
  json.Log("evil\nname.lua", forged);
  EXPECT_EQ(c.str(),
            "{\"type\":\"log\",\"plugin\":\"evil\\nname.lua\",\"text\":\"a\\n{\\\"type\\\":\\\"tick\\\","
            "\\\"tick\\\":99}\\r\\n\\u2028\\u2029\\u0085\\u001c\\f\\u007f\"}\n");
  // Parsing the line back gives the forged text byte for byte, so the escaping loses nothing.
  EXPECT_EQ(nlohmann::json::parse(c.str())["text"], forged);
}

// A text that is not valid UTF-8 keeps a readable field, each bad sequence replaced, and its
// exact bytes in the _q field.
TEST(JsonLines, TextThatIsNotUTF8KeepsEveryByteInItsQuotedForm) {
  capturedOutput c;
  jsonLines json(c.out);
  // \xff is never valid UTF-8, and \xe2\x80 is a three-byte sequence cut after two. Each becomes a
  // single U+FFFD in "text", although the second spans two bytes, while "text_q" spells out every
  // byte.
  json.Notice("cut \xff in \xe2\x80");
  // An empty plugin name is written as null, not "", and a valid text gets no "text_q" field.
  json.Log("", "plugins: ok");
  EXPECT_EQ(c.str(),
            "{\"type\":\"notice\",\"text\":\"cut \\ufffd in \\ufffd\","
            "\"text_q\":\"\\\"cut \\\\xff in \\\\xe2\\\\x80\\\"\"}\n"
            "{\"type\":\"log\",\"plugin\":null,\"text\":\"plugins: ok\"}\n");
}

// Each kind carries the fields its drawing functions fill, named as the op's own fields.
TEST(JsonLines, OpsAsObjects) {
  using K = draw::Kind;
  using S = draw::Space;
  // Every numeric field gets its own value, so the expected objects show which fields each kind
  // writes. A field a kind omits, such as z2 or r for a filled rect, does not appear even though
  // it is set.
  auto op = [](K kind, S space) {
    draw::DrawOp o;
    o.Kind = kind;
    o.Space = space;
    o.X = 1;
    o.Y = 2;
    o.X2 = 3;
    o.Y2 = 4;
    o.Z = 5;
    o.Z2 = 6;
    o.W = 7;
    o.H = 8;
    o.R = 9;
    o.Thick = 1.5;
    o.Colour = 0xFF3B30FF;
    return o;
  };
  draw::DrawOp text = op(K::Text, S::Screen);
  text.Text = "hi";
  text.Size = 18;
  text.Plate = 0x000000FF;
  draw::DrawOp hud = op(K::HUDLine, S::Screen);
  hud.Text = "hp";
  hud.Corner = "top-left";
  hud.Pad = -1;
  draw::DrawOp poly = op(K::PolyFilled, S::Tac);
  poly.Pts = {0, 0, 10, 0, 10, 10};
  // Numbers are always written with a decimal point (1.0, not 1) and colours as eight hex digits.
  // A kind or space past the last one is named "unknown", adds its raw value as "code" or
  // "space_code", and writes every field.
  struct tc {
    draw::DrawOp op;
    const char* json;
  } cases[] = {
      {text, R"({"kind":"text","space":"screen","x":1.0,"y":2.0,"colour":"FF3B30FF","text":"hi","size":18.0,"align":"","plate":"000000FF"})"},
      {op(K::Line, S::Cam), R"({"kind":"line","space":"camera","x":1.0,"y":2.0,"x2":3.0,"y2":4.0,"z":5.0,"z2":6.0,"thick":1.5,"colour":"FF3B30FF","dash":0.0})"},
      {op(K::RectFilled, S::Cam), R"({"kind":"rect_filled","space":"camera","x":1.0,"y":2.0,"x2":3.0,"y2":4.0,"z":5.0,"w":7.0,"h":8.0,"round":0.0,"colour":"FF3B30FF"})"},
      {op(K::GroundCircle, S::World), R"({"kind":"ground_circle","space":"world","x":1.0,"y":2.0,"r":9.0,"thick":1.5,"colour":"FF3B30FF"})"},
      {hud, R"({"kind":"hud.print","space":"screen","colour":"FF3B30FF","text":"hp","corner":"top-left","pad":-1.0})"},
      {poly, R"({"kind":"poly_filled","space":"tac","colour":"FF3B30FF","pts":[0.0,0.0,10.0,0.0,10.0,10.0]})"},
      {op(static_cast<K>(12), static_cast<S>(7)), R"({"kind":"unknown","code":12,"space":"unknown","space_code":7,"x":1.0,"y":2.0,"x2":3.0,"y2":4.0,"z":5.0,"z2":6.0,"w":7.0,"h":8.0,"r":9.0,"thick":1.5,"round":0.0,"colour":"FF3B30FF","text":"","size":0.0,"corner":"","pad":0.0,"pts":[],"dash":0.0,"align":"","plate":"00000000"})"},
  };
  for (const tc& t : cases) EXPECT_EQ(opJSON(t.op), t.json);
}

// A tick line carries every running plugin's ops in the one form: the target's in "ops", each
// companion's in "op_list" beside its count. A companion whose hook fails keeps what it last
// published, with its error.
TEST(JsonLines, TickLinesCarryTheCompanionsOps) {
  // mkdtemp fills in the XXXXXX of tmpl in place, so tmpl must be a writable array. The folder is
  // removed before the first assertion, so a failed check still leaves nothing behind.
  char tmpl[] = "/tmp/larkbench-json-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/x.lua") << R"(function on_tick() draw.text(10, 20, "target") end)";
  std::ofstream(dir + "/c.lua") << R"(local n = 0
function on_tick()
  n = n + 1
  draw.line(0, 0, 100, 50, "red", 2)
  draw.text(5, 6, "tick " .. n)
  if n == 2 then error("boom") end
end)";
  capturedOutput c;
  // Under --virtual-time each tick's "ms" is null, as both expected lines show.
  const int status = larkbench::Run(
      {"--json", "--virtual-time", "--quiet", "--ticks", "2", "--with=c.lua", dir + "/x.lua"}, c.out);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(status, exitRun);
  std::vector<std::string> ticks;
  std::istringstream lines(c.str());
  for (std::string line; std::getline(lines, line);) {
    // Only lines that open as tick objects are kept, so the other line types cannot change this
    // test's result.
    if (line.starts_with(R"({"type":"tick",)")) ticks.push_back(line);
  }
  const std::string target =
      R"({"kind":"text","space":"screen","x":10.0,"y":20.0,"colour":"FFFFFFFF","text":"target","size":0.0,"align":"","plate":"00000000"})";
  // Both ticks expect the companion's tick-1 ops ("tick 1"): its hook fails on tick 2, so what it
  // published last stays, beside "c.lua:6: boom". "red" comes out as FF3B30FF, and a text drawn
  // with no colour comes out as FFFFFFFF.
  const std::string theirs =
      R"([{"kind":"line","space":"screen","x":0.0,"y":0.0,"x2":100.0,"y2":50.0,"thick":2.0,"colour":"FF3B30FF","dash":0.0},)"
      R"({"kind":"text","space":"screen","x":5.0,"y":6.0,"colour":"FFFFFFFF","text":"tick 1","size":0.0,"align":"","plate":"00000000"}])";
  EXPECT_THAT(ticks,
              ElementsAre(R"({"type":"tick","tick":1,"ms":null,"ops":[)" + target +
                              R"(],"error":null,"companions":[{"file":"c.lua","ops":2,"error":null,"op_list":)" +
                              theirs + "}]}",
                          R"({"type":"tick","tick":2,"ms":null,"ops":[)" + target +
                              R"(],"error":null,"companions":[{"file":"c.lua","ops":2,"error":"c.lua:6: boom","op_list":)" +
                              theirs + "}]}"));
}

// A refused attempt writes "ok" false, and an empty suppress list is still written as []. A
// refused press names the key's holder as "held_by". A release_owner with a key that is not UTF-8
// adds "keys_q", with every key in %q form, the valid ones too.
TEST(JsonLines, AttemptsAndSinkEvents) {
  capturedOutput c;
  jsonLines json(c.out);
  plugin::InputAttempt a;
  a.Plugin = "x.lua";
  a.Call = "override.begin";
  a.Ms = 50;
  a.Hold = {"w"};
  a.Steer = true;
  a.X = 9;
  a.Y = 10;
  a.Reason = "slam";
  a.Outcome = plugin::attemptRefused;
  a.Code = "begin";
  a.Why = "override is cooling down for another 2950ms";
  json.Attempt(a);
  json.Input({.op = "press", .key = "1", .owner = "__override", .refused = true});
  json.Input({.op = "release_owner", .owner = "__override", .keys = {"w", "\xff"}});
  EXPECT_EQ(c.str(),
            R"({"type":"attempt","plugin":"x.lua","call":"override.begin","ms":50,"hold":["w"],"suppress":[],"steer":true,"x":9,"y":10,"reason":"slam","outcome":"refused","ok":false,"code":"begin","why":"override is cooling down for another 2950ms"})"
            "\n"
            R"({"type":"input","op":"press","key":"1","refused":true,"held_by":"__override"})"
            "\n"
            R"({"type":"input","op":"release_owner","owner":"__override","keys":["w","\ufffd"],"keys_q":["\"w\"","\"\\xff\""],"buttons":[]})"
            "\n");
}

}  // namespace
}  // namespace larkbench
