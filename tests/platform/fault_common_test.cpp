// What the two fault handlers share: the text they build without allocating, the signals' names, the handler's
// own frames dropped from a backtrace, one report at a time, and FaultWrite; on Windows, a backtrace line as the
// C runtime would print it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fault_common.h"
#include "platform/fault_handler.h"

namespace kbz::platform {
namespace {

TEST(FaultText, FormatsNumbersAsTheReportWritesThem) {
  struct Case {
    const char* want;
    void (*build)(FaultText&);
  };
  // Hex writes 0x and lowercase digits without leading zeros; HexDigits pads to the given width,
  // uppercase only when its third argument is true, and never cuts a value needing more digits
  // (0x123456789 at width 4 keeps all nine); Dec handles negatives down to INT64_MIN;
  // Text(nullptr) appends nothing, and every call returns the text for chaining.
  const Case cases[] = {
      {"0x0", [](FaultText& t) { t.Hex(0); }},
      {"0xdeadbeef", [](FaultText& t) { t.Hex(0xDEADBEEF); }},
      {"0xffffffffffffffff", [](FaultText& t) { t.Hex(UINT64_MAX); }},
      {"C0000005", [](FaultText& t) { t.HexDigits(0xC0000005, 8, true); }},
      {"0000001a", [](FaultText& t) { t.HexDigits(0x1A, 8, false); }},
      {"000000014000abcd", [](FaultText& t) { t.HexDigits(0x14000ABCD, 16, false); }},
      {"123456789", [](FaultText& t) { t.HexDigits(0x123456789, 4, false); }},
      {"0", [](FaultText& t) { t.Dec(0); }},
      {"-42", [](FaultText& t) { t.Dec(-42); }},
      {"-9223372036854775808", [](FaultText& t) { t.Dec(INT64_MIN); }},
      {"frame 3, at 0x10", [](FaultText& t) { t.Text("frame ").Dec(3).Text(nullptr).Text(", at ").Hex(16); }},
  };
  for (const Case& c : cases) {
    FaultText text;
    c.build(text);
    EXPECT_STREQ(text.c_str(), c.want);
    // size() must match the terminated string's length, so the count and the terminator stay in
    // step.
    EXPECT_EQ(text.size(), std::string(c.want).size());
  }
}

TEST(FaultText, ALineTooLongIsCutAndStaysTerminated) {
  FaultText text;
  const std::string block(1000, 'a');
  for (int i = 0; i < 10; ++i) text.Text(block.c_str());
  const size_t full = text.size();
  // Ten 1000-character blocks are written; the text keeps more than 4096 of them, all 'a', with
  // the terminator right after.
  EXPECT_GT(full, 4096u) << "room for a whole path and more";
  EXPECT_EQ(std::string(text.c_str()), std::string(full, 'a'));
  text.Hex(0x1234).Dec(99);
  // Appending to a full text adds nothing, which also shows the blocks filled it.
  EXPECT_EQ(text.size(), full);
  text.Clear();
  // Clear empties the text so it can be built again from the start.
  EXPECT_STREQ(text.Text("again").c_str(), "again");
}

TEST(FaultSignals, NamesTheFaultsAsTheReportGivesThem) {
  struct Case {
    int number;
    const char* name;
    const char* description;
  };
  const Case cases[] = {
      {SIGSEGV, "SIGSEGV", "invalid memory access"},
      {SIGFPE, "SIGFPE", "arithmetic fault"},
      {SIGILL, "SIGILL", "illegal instruction"},
      {SIGABRT, "SIGABRT", "abort (a failed check, or abort called)"},
#ifdef SIGBUS
      {SIGBUS, "SIGBUS", "bus error (bad memory access)"},
#endif
      {SIGINT, "signal", "fatal signal"},
  };
  for (const Case& c : cases) {
    FaultInfo fault;
    // NameFault fills the number, name and description; a signal it does not handle, such as
    // SIGINT, gets the generic "signal" and "fatal signal".
    NameFault(c.number, &fault);
    EXPECT_EQ(fault.signalNumber, c.number);
    EXPECT_STREQ(fault.signalName, c.name);
    EXPECT_STREQ(fault.description, c.description);
  }
  int count = 0;
  const FaultSignal* signals = FaultSignals(&count);
  ASSERT_NE(signals, nullptr);
  // The table from FaultSignals holds every case but SIGINT, so SIGBUS is counted only where the
  // platform defines it.
  EXPECT_EQ(count, static_cast<int>(std::size(cases)) - 1) << "every handled signal, and only those";
}

TEST(FaultFrames, TheHandlersOwnFramesAreDroppedWhenTheInstructionIsAmongThem) {
  auto at = [](uintptr_t a) { return reinterpret_cast<void*>(a); };
  struct Case {
    uintptr_t instruction;
    int wantCount;
    uintptr_t wantFirst;
  };
  // With frames 0x10 to 0x40, instruction 0x30 drops the two frames before it and leaves 0x30,
  // 0x40, count 2; 0x10 is already first and keeps all four; 0x40 leaves one frame; 0x99 and 0 are
  // not among them, so all four stay unchanged.
  for (const Case c :
       {Case{0x30, 2, 0x30}, Case{0x10, 4, 0x10}, Case{0x40, 1, 0x40}, Case{0x99, 4, 0x10}, Case{0, 4, 0x10}}) {
    void* frames[] = {at(0x10), at(0x20), at(0x30), at(0x40)};
    const int count = DropHandlerFrames(c.instruction, frames, 4);
    EXPECT_EQ(count, c.wantCount) << std::hex << c.instruction;
    EXPECT_EQ(frames[0], at(c.wantFirst)) << std::hex << c.instruction;
    if (count == 2) {
      EXPECT_EQ(frames[1], at(0x40));
    }
  }
  // A null array with a count of zero gives zero.
  EXPECT_EQ(DropHandlerFrames(0x10, nullptr, 0), 0);
}

// The end and the wait of a fault that is not the first report: the tests see them as exceptions.
struct EndedNow {};
// Throwing instead of ending or blocking lets the test see which path EnterFaultReport took and
// carry on.
struct Waited {};
void EndNow() { throw EndedNow{}; }
void WaitForever() { throw Waited{}; }

TEST(FaultReport, OneAtATimeASecondFaultOnTheReportingThreadEndsAtOnce) {
  std::atomic<int> reporting{0};
  // The first report stores its thread id 7 in reporting; a second entry with the same id ends at
  // once, another id waits, and the stored id stays 7.
  EXPECT_NO_THROW(EnterFaultReport(reporting, 7, EndNow, WaitForever)) << "the first fault reports";
  EXPECT_EQ(reporting.load(), 7);
  EXPECT_THROW(EnterFaultReport(reporting, 7, EndNow, WaitForever), EndedNow) << "a fault inside the report";
  EXPECT_THROW(EnterFaultReport(reporting, 8, EndNow, WaitForever), Waited) << "another thread";
  EXPECT_EQ(reporting.load(), 7);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FaultFileTest : public ::testing::Test {
 protected:
  // One file per test, named after it in the temp directory, which TearDown removes.
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("kbz_fault_common_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::string path_;
};

TEST_F(FaultFileTest, FaultWriteWritesTheTextAndNothingForNullOrNoFile) {
  const int fd = FaultOpenFile(path_.c_str());
  ASSERT_GE(fd, 0);
  FaultWrite(fd, "signal: ");
  FaultWrite(fd, nullptr);
  FaultWrite(fd, "");
  FaultText line;
  FaultWrite(fd, line.Text("SIGSEGV at ").Hex(0x1f).Text("\n").c_str());
  // Null and empty text and a descriptor of -1 write nothing, so the file holds only the two real
  // pieces.
  FaultWrite(-1, "lost");
  FaultCloseFile(fd);
  EXPECT_EQ(ReadAll(path_), "signal: SIGSEGV at 0x1f\n");
}

#if defined(_WIN32)
// A backtrace line names the module and the offset in its file, then the address as the C runtime prints a
// pointer: the same text the handler wrote with the runtime's formatting.
TEST_F(FaultFileTest, ABacktraceLineReadsAsTheCRuntimePrintsIt) {
  // The address of a function in the test program itself, so the module named on the line is the
  // .exe.
  void* frames[] = {reinterpret_cast<void*>(&EndNow)};
  const int fd = FaultOpenFile(path_.c_str());
  ASSERT_GE(fd, 0);
  FaultWriteFrames(fd, frames, 1);
  FaultCloseFile(fd);
  const std::string line = ReadAll(path_);
  char pointer[64];
  // The line must end with the address as %p prints it, in brackets, then a newline.
  std::snprintf(pointer, sizeof pointer, " [%p]\n", frames[0]);
  ASSERT_GE(line.size(), std::string(pointer).size()) << line;
  EXPECT_EQ(line.substr(line.size() - std::string(pointer).size()), pointer) << line;
  EXPECT_NE(line.find(".exe(+0x"), std::string::npos) << line;
}
#endif

}  // namespace
}  // namespace kbz::platform
