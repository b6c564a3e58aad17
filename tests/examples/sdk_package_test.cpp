// The SDK package: cmake --install into a scratch prefix, then the installed template built out of tree with
// find_package(Kebzo) and kebzo_add_module(), run headless by the installed program and by its own ctest
// test; an outside C++ module that makes its font and a picture with the installed asset tools; and a module
// compiled with nothing but the pkg-config file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "example_support.h"
#include "support/run_host.h"

namespace kbz {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::RunCommand;
using test::TempDir;

class SdkPackage : public ::testing::Test {
 protected:
  // Runs once for the whole suite: one cmake --install into a fresh scratch folder serves every
  // test, and its output and success are kept so that SetUp can report them.
  static void SetUpTestSuite() {
    scratch_ = new TempDir();
    const test::CommandResult install = RunCommand(std::string(KEBZO_TEST_CMAKE) + " --install " +
                                                   Quote(KEBZO_TEST_BUILD_DIR) + " --prefix " + Quote(Prefix()));
    // Kept on the heap and freed in TearDownTestSuite, together with the scratch folder.
    installOutput_ = new std::string(install.output);
    installed_ = install.exitCode == 0;
  }
  static void TearDownTestSuite() {
    delete scratch_;
    delete installOutput_;
  }
  // Every test stops here when the install failed, printing the install output instead of a
  // cascade of missing-file errors.
  void SetUp() override { ASSERT_TRUE(installed_) << *installOutput_; }

  // All installed files live under the "prefix" folder inside the suite's scratch directory.
  static std::string Prefix() { return scratch_->File("prefix"); }

  static TempDir* scratch_;
  static std::string* installOutput_;
  static bool installed_;
};

TempDir* SdkPackage::scratch_ = nullptr;
std::string* SdkPackage::installOutput_ = nullptr;
bool SdkPackage::installed_ = false;

TEST_F(SdkPackage, InstallsTheProgramTheDecoderTheHeadersAndBothPackageFiles) {
  for (const char* file :
       {"bin/kebzo", "bin/kebzo_font_maker", "bin/kebzo_image_maker", "include/kebzo/kebzo.h", "include/kebzo/module.h",
        "include/kebzo/audio.h", "include/kebzo/ext.h", "share/kebzo/template/game.c", "share/kebzo/template/CMakeLists.txt"})
    EXPECT_TRUE(fs::exists(Prefix() + "/" + file)) << file << "\n" << *installOutput_;
  // The library folder follows the platform's convention (lib, lib64, lib/<triplet>).
  bool config = false, assets = false, pc = false, decoder = false;
  // The package files are searched for anywhere under the prefix because their library folder
  // varies; each flag turns true once any path ends with its suffix.
  for (const auto& entry : fs::recursive_directory_iterator(Prefix())) {
    const std::string path = entry.path().string();
    config |= path.ends_with("/cmake/Kebzo/KebzoConfig.cmake");
    assets |= path.ends_with("/cmake/Kebzo/kebzo_assets.cmake");
    pc |= path.ends_with("/pkgconfig/kebzo.pc");
    decoder |= path.ends_with("/kebzo/image_tool.dll");
  }
  EXPECT_TRUE(config);
  EXPECT_TRUE(assets);
  EXPECT_TRUE(pc);
  EXPECT_TRUE(decoder);
  // Running --version checks that the installed program starts from its install location.
  const test::CommandResult version = RunCommand(Quote(Prefix() + "/bin/kebzo") + " --version");
  EXPECT_EQ(version.exitCode, 0) << version.output;
}

TEST_F(SdkPackage, TemplateBuildsOutOfTreeAndRunsHeadless) {
  TempDir work;
  // Build from the installed copy of the template, as a developer who copies it would.
  fs::copy(Prefix() + "/share/kebzo/template", work.File("src"), fs::copy_options::recursive);
  const std::string build = work.File("build");
  // Configures with the same generator and compilers as the main build, and with CMAKE_PREFIX_PATH
  // at the scratch prefix so that find_package(Kebzo) finds the installed package.
  const test::CommandResult configure =
      RunCommand(std::string(KEBZO_TEST_CMAKE) + " -S " + Quote(work.File("src")) + " -B " + Quote(build) + " -G " +
                 Quote(KEBZO_TEST_GENERATOR) + " -DCMAKE_C_COMPILER=" + Quote(KEBZO_TEST_C_COMPILER) +
                 " -DCMAKE_CXX_COMPILER=" + Quote(KEBZO_TEST_CXX_COMPILER) +
                 " -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=" + Quote(Prefix()));
  // ASSERT stops the test here, since a failed configure makes every later step meaningless.
  ASSERT_EQ(configure.exitCode, 0) << configure.output;
  const test::CommandResult compile = RunCommand(std::string(KEBZO_TEST_CMAKE) + " --build " + Quote(build));
  ASSERT_EQ(compile.exitCode, 0) << compile.output;

  // kebzo_add_module() made a game folder: prog.dll with image_tool.dll beside it.
  ASSERT_TRUE(fs::exists(build + "/game/prog.dll")) << compile.output;
  ASSERT_TRUE(fs::exists(build + "/game/image_tool.dll")) << compile.output;

  // The host starts inside the game folder, where the default module name prog.dll resolves; 30
  // headless frames give the template time to log both its greeting and its goodbye.
  const test::CommandResult run =
      RunCommand("cd " + Quote(build + "/game") + " && " + Quote(Prefix() + "/bin/kebzo") + " --headless --frames 30");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("> Prog lib: 'prog.dll'"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("template: hello"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("template: goodbye"), std::string::npos) << run.output;

  // kebzo_add_headless_test() gave the project a ctest test that runs the game on the virtual clock.
  const test::CommandResult ctest = RunCommand("cd " + Quote(build) + " && " + Quote(KEBZO_TEST_CTEST) +
                                               " --output-on-failure -R game_runs_headless");
  EXPECT_EQ(ctest.exitCode, 0) << ctest.output;
  EXPECT_NE(ctest.output.find("0 tests failed out of 1"), std::string::npos) << ctest.output;
}

// A game of one's own, in C++, that makes its font from a TrueType file and a sprite at build time with the
// installed tools (never the build tree's), then caches and draws them.
TEST_F(SdkPackage, OutsideCppModuleMakesItsFontWithTheInstalledTools) {
  TempDir work;
  const std::string src = work.File("src");
  fs::create_directories(src);
  // KEBZO_TEST_FONT is spliced between two raw strings so the font path lands inside the quoted
  // FONT argument; add_dependencies makes the font and image targets build before the module.
  test::WriteFile(src + "/CMakeLists.txt", std::string(R"(cmake_minimum_required(VERSION 3.16)
project(outside_game C CXX)
find_package(Kebzo REQUIRED)
kebzo_add_module(game game.cpp)
kebzo_make_font(game_font OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/game SIZE 16 NAME sans16 FONT ")") +
                                               KEBZO_TEST_FONT + R"(")
kebzo_make_image(game_ball OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/game/ball.png KIND sprite-alpha SIZE 16x16)
add_dependencies(game game_font game_ball)
)");
  // The module caches a binary and a text font made from the same sans16 font, plus a sprite; it
  // logs the sprite size and an extension-interface measurement in Init, and on each frame it
  // draws and logs the advance of "Hello" in both fonts.
  test::WriteFile(src + "/game.cpp", R"(// An outside game module in C++.
#include <kebzo/kebzo.h>

#include <string>

namespace {
ModuleRecord record;
ServicesTable* kbz;
Font* binaryFont;
Font* textFont;
Bitmap* ball;

void Init() {
  kbz = record.services;
  binaryFont = kbz->CacheFont("sans16.kft");
  textFont = kbz->CacheFont("sans16.txt");
  ball = kbz->CacheBitmap("ball.png");
  const std::string size = std::to_string(ball->width) + "x" + std::to_string(ball->height);
  kbz->Log("outside: ball %s\n", size.c_str());
  // The extension interface from the installed header: text measured without drawing.
  const auto* ext = static_cast<const KbzExt*>(kbz->QueryLibrary(KBZ_EXT_LIBRARY, KBZ_EXT_NAME));
  KbzTextMetrics metrics{};
  metrics.size = sizeof metrics;
  if (KBZ_EXT_HAS(ext, MeasureText)) ext->MeasureText(binaryFont, "Hello", 0, 0, &metrics);
  kbz->Log("outside: ext %u measures %d on %d line\n", ext != nullptr ? ext->version : 0u, metrics.advance,
           metrics.lineCount);
}
void Shutdown() {}
void Update(float) {
  kbz->SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  kbz->SetAlpha(1.0f);
  kbz->DrawBitmap(ball, 4, 4);
  kbz->Log("outside: advances %d %d\n", kbz->PrintText(binaryFont, 4, 24, "Hello"),
           kbz->PrintText(textFont, 4, 48, "Hello"));
}
}  // namespace

KBZ_EXPORT ModuleRecord* KP_GetInterface() {
  record.version = 1.0f;
  record.settings.width = 160;
  record.settings.height = 120;
  record.settings.bitsPerPixel = 32;
  record.settings.windowed = 1;
  record.settings.sampleRate = 22050;
  record.settings.channelCount = 4;
  record.Init = Init;
  record.Shutdown = Shutdown;
  record.Update = Update;
  return &record;
}
)");
  const std::string build = work.File("build");
  const test::CommandResult configure =
      RunCommand(std::string(KEBZO_TEST_CMAKE) + " -S " + Quote(src) + " -B " + Quote(build) + " -G " +
                 Quote(KEBZO_TEST_GENERATOR) + " -DCMAKE_C_COMPILER=" + Quote(KEBZO_TEST_C_COMPILER) +
                 " -DCMAKE_CXX_COMPILER=" + Quote(KEBZO_TEST_CXX_COMPILER) +
                 " -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=" + Quote(Prefix()));
  ASSERT_EQ(configure.exitCode, 0) << configure.output;
  // -v makes the build print full command lines, so the output shows which tool executables ran.
  const test::CommandResult compile = RunCommand(std::string(KEBZO_TEST_CMAKE) + " --build " + Quote(build) + " -v");
  ASSERT_EQ(compile.exitCode, 0) << compile.output;
  // The font and image tools that ran must be the ones under the prefix.
  EXPECT_NE(compile.output.find(Prefix() + "/bin/kebzo_font_maker"), std::string::npos) << compile.output;
  EXPECT_NE(compile.output.find(Prefix() + "/bin/kebzo_image_maker"), std::string::npos) << compile.output;
  for (const char* file : {"prog.dll", "image_tool.dll", "sans16.kft", "sans16.png", "sans16.txt", "ball.png"})
    EXPECT_TRUE(fs::exists(build + "/game/" + file)) << file;

  // Two frames are enough for Init and at least one Update to log.
  const test::CommandResult run =
      RunCommand("cd " + Quote(build + "/game") + " && " + Quote(Prefix() + "/bin/kebzo") + " --headless --frames 2");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("..caching font 'sans16.kft' (16px)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("..caching font 'sans16.txt' "), std::string::npos) << run.output;
  // The one expected failure line: the frame buffer's name is looked up as a file at every start.
  EXPECT_EQ(run.output.find("failed"), run.output.rfind("failed")) << run.output;
  EXPECT_NE(run.output.find("..caching bitmap 'KBZ_FRAME_BUFFER' failed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("outside: ball 16x16"), std::string::npos) << run.output;
  // Both fonts have glyphs: "Hello" advances the pen in each.
  const size_t at = run.output.find("outside: advances ");
  ASSERT_NE(at, std::string::npos) << run.output;
  int binaryAdvance = 0, textAdvance = 0;
  // sscanf starts at the log line and must fill both integers.
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "outside: advances %d %d", &binaryAdvance, &textAdvance), 2);
  // More than 20 pixels for five glyphs rules out a font whose glyphs advance nothing.
  EXPECT_GT(binaryAdvance, 20);
  EXPECT_GT(textAdvance, 20);
  // Measured through the extension interface, the same advance as drawn.
  EXPECT_NE(run.output.find("outside: ext 1 measures " + std::to_string(binaryAdvance) + " on 1 line"),
            std::string::npos)
      << run.output;
}

TEST_F(SdkPackage, PkgConfigFileCompilesAModuleThatRuns) {
  TempDir work;
  // The .pc file finds its prefix from its own place: only PKG_CONFIG_PATH points at the scratch prefix.
  std::string pcDir;
  // The .pc folder is found by search, since the library folder varies by platform.
  for (const auto& entry : fs::recursive_directory_iterator(Prefix()))
    if (entry.path().filename() == "kebzo.pc") pcDir = entry.path().parent_path().string();
  ASSERT_FALSE(pcDir.empty());
  // A VAR=value prefix sets the variable for that one pkg-config command only.
  const std::string env = "PKG_CONFIG_PATH=" + Quote(pcDir) + " ";
  const test::CommandResult cflags = RunCommand(env + "pkg-config --cflags kebzo");
  ASSERT_EQ(cflags.exitCode, 0) << cflags.output;
  // The image_tool variable names the installed decoder, which the module needs beside it at run
  // time.
  const test::CommandResult decoder = RunCommand(env + "pkg-config --variable=image_tool kebzo");
  ASSERT_EQ(decoder.exitCode, 0) << decoder.output;
  std::string decoderPath = decoder.output;
  while (!decoderPath.empty() && (decoderPath.back() == '\n' || decoderPath.back() == ' ')) decoderPath.pop_back();
  ASSERT_TRUE(fs::exists(decoderPath)) << decoderPath;

  // Only the first line of the --cflags output is used; the template's game.c must build as a
  // shared library without a single warning.
  const test::CommandResult compile =
      RunCommand(Quote(KEBZO_TEST_C_COMPILER) + " -std=c11 -Wall -Wextra -Werror -shared -fPIC " +
                 cflags.output.substr(0, cflags.output.find('\n')) + " " +
                 Quote(Prefix() + "/share/kebzo/template/game.c") + " -o " + Quote(work.File("prog.dll")));
  ASSERT_EQ(compile.exitCode, 0) << compile.output;
  // The decoder goes beside prog.dll, the same layout that kebzo_add_module produces in the CMake
  // builds.
  fs::copy_file(decoderPath, work.File("image_tool.dll"));
  // The run must succeed, and the template must log its goodbye within five frames.
  const test::CommandResult run =
      RunCommand("cd " + Quote(work.path()) + " && " + Quote(Prefix() + "/bin/kebzo") + " --headless --frames 5");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("template: goodbye"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace kbz
