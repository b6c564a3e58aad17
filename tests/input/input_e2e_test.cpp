// Input end to end: the real program, headless, with the probe module and input scripts. Key states, mouse
// values and clicks, the console's keys, lines and history, and the console and overlay as drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "input/input_fixtures.h"

namespace kbz::test {
namespace {

class InputRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_.AddImageDecoder(); }
  void EnableConsole() const { dir_.Write("kebzo.ini", "enable_console 1\nlog_to_file 1\n"); }
  TempDir dir_;
};

// The GetKey results the probe logged: value per frame (index 0 = frame 1) for one key.
std::vector<int> KeyReads(const RunResult& r, int key) {
  std::vector<int> out;
  for (const std::string& line : After(r, "probe: key ")) {
    int frame = 0, k = 0, v = 0;
    if (std::sscanf(line.c_str(), "%d %d %d", &frame, &k, &v) == 3 && k == key) out.push_back(v);
  }
  return out;
}

TEST_F(InputRun, KeyStatesReadThreeOnceThenTwoUntilReleased) {
  // 65 is pressed in pass 1, repeats in pass 4 and is released in pass 6; 66 goes down and up in one pump.
  const RunResult r = RunProbe(dir_, {"1 key down 65", "2 key down 66", "2 key up 66", "4 key down 65", "6 key up 65"},
                               7, {{"KBZ_I_KEYS", "65,66"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(KeyReads(r, 65), (std::vector<int>{0, 3, 2, 2, 3, 2, 0}));
  EXPECT_EQ(KeyReads(r, 66), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(InputRun, MousePositionsAreScaledFromClientToFramePixels) {
  struct Case {
    const char* settings;
    const char* frame;  // live frame size written after start; null: unchanged
    const char* at;     // client x and y of a move and then a left click
    const char* moved;  // frame 2's values 504 and 505
    const char* click;  // the click event's x and y: the scaled position truncated
  } cases[] = {
      {"640 480 1", nullptr, "10 20", "10.000 20.000", "10 20"},
      // An 800 x 600 client showing a 640 x 480 frame.
      {"800 600 1", "640 480", "400 300", "320.000 240.000", "320 240"},
      {"800 600 1", "640 480", "401 299", "320.800 239.200", "320 239"},
      {"800 600 1", "640 480", "65535 1", "52428.000 0.800", "52428 0"},
      {"800 600 0", "640 480", "400 300", "320.000 240.000", "320 240"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + " / " + c.at);
    Env env = {{"KBZ_I_SETTINGS", c.settings}, {"KBZ_I_MOUSE", "1"}};
    if (c.frame != nullptr) env["KBZ_I_FRAME"] = c.frame;
    const RunResult r =
        RunProbe(dir_, {std::string("1 mouse move ") + c.at, std::string("1 mouse down left ") + c.at}, 2, env);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(After(r, "probe: mouse "), (std::vector<std::string>{"1 0.000 0.000", std::string("2 ") + c.moved}));
    EXPECT_EQ(After(r, "probe: click "), (std::vector<std::string>{std::string("2 ") + c.click + " 510 before 0"}));
  }
}

TEST_F(InputRun, ClickEventComesBeforeTheButtonStateAndReleaseSendsNothing) {
  const RunResult r =
      RunProbe(dir_,
               {"1 mouse move 5 6", "1 mouse down left 10 20", "3 mouse up left 11 21", "4 mouse down right 30 40",
                "5 mouse down middle 50 60", "6 mouse up right 0 0", "6 mouse up middle 0 0"},
               7, {{"KBZ_I_KEYS", "510,511,512"}, {"KBZ_I_MOUSE", "1"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(After(r, "probe: click "),
            (std::vector<std::string>{"2 10 20 510 before 0", "5 30 40 511 before 0", "6 50 60 512 before 0"}));
  EXPECT_EQ(KeyReads(r, 510), (std::vector<int>{0, 3, 2, 0, 0, 0, 0}));
  EXPECT_EQ(KeyReads(r, 511), (std::vector<int>{0, 0, 0, 0, 3, 2, 0}));
  EXPECT_EQ(KeyReads(r, 512), (std::vector<int>{0, 0, 0, 0, 0, 3, 0}));
  // Buttons never move the mouse values; only the move in pass 1 did.
  const auto mouse = After(r, "probe: mouse ");
  ASSERT_EQ(mouse.size(), 7u);
  EXPECT_EQ(mouse[6], "7 5.000 6.000");
}

TEST_F(InputRun, WithoutEnableConsoleTheToggleKeyIsAnOrdinaryKey) {
  const RunResult r = RunProbe(dir_, {"1 key down 220", "2 key down 112", "3 char 97", "3 key down 220"}, 4,
                               {{"KBZ_I_KEYS", "220,112"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(KeyReads(r, 220), (std::vector<int>{0, 3, 2, 3}));
  EXPECT_EQ(KeyReads(r, 112), (std::vector<int>{0, 0, 3, 2}));
  EXPECT_EQ(After(r, "probe: char "), (std::vector<std::string>{"4 97"}));
  EXPECT_TRUE(After(r, "probe: console ").empty());
}

TEST_F(InputRun, OpenConsoleTakesKeysAndCharactersUntilClosed) {
  EnableConsole();
  const RunResult r = RunProbe(dir_,
                               {"0 key down 66",                               // held before the console opens
                                "1 key down 220",                              // opens
                                "2 key up 220", "2 char 97", "2 key down 65",  // typed into the console
                                "3 key up 66", "3 key up 65",                  // releases still clear
                                "4 key down 220", "4 key up 220",              // closes
                                "5 char 97"},                                  // to the module again
                               6, {{"KBZ_I_KEYS", "220,65,66"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(After(r, "probe: console "), (std::vector<std::string>{"2 1", "5 0"}));
  EXPECT_EQ(KeyReads(r, 220), (std::vector<int>{0, 3, 0, 0, 0, 0}));  // pressed only when it opened
  EXPECT_EQ(KeyReads(r, 65), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(KeyReads(r, 66), (std::vector<int>{3, 2, 2, 0, 0, 0}));
  EXPECT_EQ(After(r, "probe: char "), (std::vector<std::string>{"6 97"}));
}

// Script lines that open the console in pass 1 and then deliver one event per pass: "a" types a character,
// "\n" presses Enter, "^" Up, "v" Down, "<" Backspace (each key followed by the character Windows adds to
// it); any other string is taken as a literal script event after the pass number.
std::vector<std::string> ConsoleScript(const std::vector<std::string>& events, int* passes) {
  std::vector<std::string> lines = {"1 key down 220"};
  int pass = 2;
  for (const std::string& e : events) {
    const std::string p = std::to_string(pass++) + " ";
    if (e == "\n") {
      lines.push_back(p + "key down 13");
      lines.push_back(p + "char 13");
    } else if (e == "^") {
      lines.push_back(p + "key down 38");
    } else if (e == "v") {
      lines.push_back(p + "key down 40");
    } else if (e == "<") {
      lines.push_back(p + "key down 8");
      lines.push_back(p + "char 8");
    } else if (e.size() == 1) {
      lines.push_back(p + "char " + std::to_string(static_cast<unsigned char>(e[0])));
    } else {
      lines.push_back(p + e);
    }
  }
  *passes = pass;
  return lines;
}

TEST_F(InputRun, ConsoleLinesHistoryAndEditing) {
  EnableConsole();
  const std::string z511(511, 'z');
  std::vector<std::string> many(600, "z");
  many.push_back("\n");
  struct Case {
    const char* name;
    std::vector<std::string> events;
    std::vector<std::string> lines;  // the EV_CONSOLE_LINE texts, in order
  } cases[] = {
      {"enter, recall, empty", {"a", "b", "c", "\n", "^", "\n", "\n"}, {"abc", "abc", ""}},
      {"up down down", {"a", "\n", "b", "\n", "c", "\n", "^", "v", "v", "\n"}, {"a", "b", "c", "a"}},
      {"up down", {"a", "\n", "b", "\n", "c", "\n", "^", "v", "\n"}, {"a", "b", "c", "b"}},
      {"up", {"a", "\n", "b", "\n", "c", "\n", "^", "\n"}, {"a", "b", "c", "c"}},
      {"down before any line", {"v", "\n"}, {""}},
      {"backspace", {"<", "x", "<", "<", "y", "\n"}, {"y"}},
      {"ignored characters", {"char 167", "char 13", "char 8", "q", "\n"}, {"q"}},
      {"longest line", many, {z511}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int passes = 0;
    const auto script = ConsoleScript(c.events, &passes);
    dir_.Write("kbz.log", "");
    const RunResult r = RunProbe(dir_, script, passes + 1, {{"KBZ_I_KEYS", "13,38,40,8"}});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::string> got;
    for (const std::string& line : After(r, "probe: line ")) {
      const size_t open = line.find('[');
      ASSERT_NE(open, std::string::npos);
      got.push_back(line.substr(open + 1, line.size() - open - 2));
    }
    EXPECT_EQ(got, c.lines);
    EXPECT_TRUE(After(r, "probe: char ").empty());
    // The console's keys never reach the key states while it is open.
    for (int key : {13, 38, 40, 8})
      for (int v : KeyReads(r, key)) EXPECT_EQ(v, 0) << "key " << key;
    // Entered lines are logged to the ring and the file, never to standard output.
    const std::string log = dir_.ReadText("kbz.log");
    for (const std::string& text : c.lines) {
      if (text.empty()) continue;
      const std::string wanted = text.substr(0, 127) + "\n";
      EXPECT_NE(log.find("\n" + wanted), std::string::npos) << text;
      for (const std::string& line : r.Lines()) EXPECT_NE(line, text);
    }
  }
}

// Console drawing: a 64 x 320 frame filled black, a font with lineHeight 16 and pixelSize 14 whose glyphs
// are 2 x 2 white squares.
class ConsolePicture : public InputRun {
 protected:
  Picture Shoot(const std::vector<std::string>& script, int frames, const char* fill = "0 0 0") {
    dir_.Write("console.kft", SolidFontBytes(16, 14, 2));
    const RunResult r =
        RunProbe(dir_, script, frames, {{"KBZ_I_FONT", "console.kft"}, {"KBZ_I_FILL", fill}, {"KBZ_I_LOG", "20"}},
                 {"--screenshot", dir_.File("shot.png")});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    Picture p = ReadPicture(dir_.File("shot.png"));
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 320);
    return p;
  }
};

// The blended fill at global alpha 0.65 (a = 165): (C x a + P x (256 - a)) >> 8 per channel.
uint32_t Blend(float r, float g, float b, uint32_t under) {
  const int a = static_cast<int>(0.65f * 255.0f);
  const int c[3] = {static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f), static_cast<int>(b * 255.0f)};
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    const int p = static_cast<int>((under >> (16 - 8 * i)) & 0xFF);
    out |= static_cast<uint32_t>((c[i] * a + p * (256 - a)) >> 8) << (16 - 8 * i);
  }
  return out;
}

// An opaque white glyph pixel drawn over a pixel: the glyphs are not binary-alpha, so even at full global
// alpha they blend with k = (255 x 255) >> 8 = 254.
uint32_t GlyphOver(uint32_t under) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const uint32_t p = (under >> shift) & 0xFF;
    out |= ((255 * 254 + p * 2) >> 8) << shift;
  }
  return out;
}

std::string Hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%06X", v);
  return s;
}

TEST_F(ConsolePicture, GeometryRowByRow) {
  EnableConsole();
  const Picture p = Shoot({"1 key down 220"}, 4);
  ASSERT_FALSE(p.rgb.empty());
  const uint32_t box = Blend(0.2f, 0.3f, 0.5f, 0);
  const uint32_t line = Blend(0.4f, 0.5f, 0.9f, 0);
  const uint32_t band = Blend(0.12f, 0.23f, 0.4f, Blend(0.12f, 0.23f, 0.4f, 0));
  for (int y = 0; y < p.height; ++y) {
    const uint32_t want = y < 280 ? box : y == 280 ? line : y < 296 ? band : y < 298 ? 0xFFFFFF : 0;
    for (int x : {0, 5}) ASSERT_EQ(Hex(p.At(x, y)), Hex(want)) << "x " << x << " y " << y;
  }
  // Full width below the log area.
  for (int y = 276; y < 300; ++y) EXPECT_EQ(Hex(p.At(63, y)), Hex(p.At(0, y))) << "y " << y;
  // The input line "> " at (8, 282).
  EXPECT_EQ(Hex(p.At(8, 282)), Hex(GlyphOver(band)));
  EXPECT_EQ(Hex(p.At(9, 283)), Hex(GlyphOver(band)));
  EXPECT_EQ(Hex(p.At(8, 281)), Hex(band));
  EXPECT_EQ(Hex(p.At(8, 284)), Hex(band));
  // Seventeen log lines at y = 260, 244, ..., 4: the first glyph of each at x = 8.
  for (int y = 0; y < 280; ++y) {
    const bool glyph = y >= 4 && y <= 261 && (y - 4) % 16 <= 1;
    EXPECT_EQ(Hex(p.At(8, y)), Hex(glyph ? GlyphOver(box) : box)) << "y " << y;
  }
}

TEST_F(ConsolePicture, ScrollingClampsAndEndReturnsToTheLatestLines) {
  EnableConsole();
  std::vector<std::string> up;
  for (int i = 0; i < 1000; ++i) up.push_back("2 key down 33");
  struct Case {
    const char* name;
    std::vector<std::string> after;  // events after the 1000 Page Ups and one drawn frame
    bool linesShown;                 // log lines at y = 260 and 4
  } cases[] = {
      {"scrolled back to the line in progress", {}, false},
      {"end", {"3 key down 35"}, true},
      // Only a scroll offset clamped at -511 by the draw comes back to 0 with 511 Page Downs.
      {"511 page downs", std::vector<std::string>(511, "3 key down 34"), true},
      {"510 page downs", std::vector<std::string>(510, "3 key down 34"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> script = {"1 key down 220"};
    script.insert(script.end(), up.begin(), up.end());
    script.insert(script.end(), c.after.begin(), c.after.end());
    const Picture p = Shoot(script, 5);
    ASSERT_FALSE(p.rgb.empty());
    const uint32_t glyph = GlyphOver(Blend(0.2f, 0.3f, 0.5f, 0));
    EXPECT_EQ(p.At(8, 260) == glyph, c.linesShown);
    EXPECT_EQ(p.At(8, 4) == glyph, c.linesShown);
  }
}

TEST_F(ConsolePicture, OverlayStaysAfterTheConsoleCloses) {
  struct Case {
    bool enabled;
    bool overlay;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enabled);
    if (c.enabled)
      EnableConsole();
    else
      dir_.Write("kebzo.ini", "");
    // Open, F1, close; then 70 frames so that a frame rate of two digits has been measured.
    const Picture p = Shoot({"1 key down 220", "2 key down 112", "3 key down 220"}, 80, "0.4 0.4 0.4");
    ASSERT_FALSE(p.rgb.empty());
    const uint32_t grey = 0x666666;
    // Console closed: nothing of it left.
    for (int y = 20; y < 320; y += 7) EXPECT_EQ(Hex(p.At(2, y)), Hex(grey)) << "y " << y;
    // "62.50": five glyphs of advance 3, a black box of 15 x 14 behind them.
    EXPECT_EQ(Hex(p.At(0, 0)), Hex(c.overlay ? GlyphOver(0) : grey));
    EXPECT_EQ(Hex(p.At(2, 13)), c.overlay ? "000000" : Hex(grey));
    EXPECT_EQ(Hex(p.At(14, 13)), c.overlay ? "000000" : Hex(grey));
    EXPECT_EQ(Hex(p.At(15, 13)), Hex(grey));
    EXPECT_EQ(Hex(p.At(2, 14)), Hex(grey));
  }
}

}  // namespace
}  // namespace kbz::test
