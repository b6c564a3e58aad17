// Fuzz target: the headless input script reader, plus the --modes and --fault option parsers on the same
// text.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/common/input_script.h"
#include "platform/headless/headless_options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kbz::fuzz::EnterScratchFolder();
  return 0;
}

// Each input goes through every parser in turn: the script reader on the text, the file loader on
// the same bytes, then the mode list and fault parsers. Only the script reader and the file loader
// are compared with each other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kbz::platform;
  const std::string text(reinterpret_cast<const char*>(data), size);

  InputScript script;
  std::string error;
  if (ParseInputScript(text, &script, &error)) {
    // Event lines must rise strictly. Starting from 0 means the first event's line must be at
    // least 1.
    int previousLine = 0;
    for (const ScriptEvent& ev : script.events) {
      FUZZ_CHECK(ev.line > previousLine);
      previousLine = ev.line;
      FUZZ_CHECK(ev.code >= 0 && ev.code <= 255);
      // Wheel events hold signed 16-bit deltas, while every other kind keeps x and y unsigned. A
      // wheel x of -1 passes; a pointer x of -1 fails.
      if (ev.kind == ScriptEventKind::Wheel)
        FUZZ_CHECK(ev.x >= -32768 && ev.x <= 32767 && ev.y >= -32768 && ev.y <= 32767);
      else
        FUZZ_CHECK(ev.x >= 0 && ev.x <= 65535 && ev.y >= 0 && ev.y <= 65535);
      FUZZ_CHECK(ev.slot >= 0 && ev.slot <= 3 && ev.control >= 0 && ev.control <= 14);
      FUZZ_CHECK(ev.value >= -32768 && ev.value <= 32767);
      FUZZ_CHECK(ev.name.size() <= static_cast<size_t>(kPadNameBytes) && ScriptPadName(ev.name) == ev.name);
      // Steps are kept in script.steps, not among the events; they are checked below.
      FUZZ_CHECK(ev.kind != ScriptEventKind::Step);
      // What a recording writes for the event reads back as the same event.
      InputScript again;
      std::string againError;
      // Each event is formatted alone and parsed back, and must give exactly one event with equal
      // fields. Its line is not compared, since the formatted text stands at its own line.
      FUZZ_CHECK(ParseInputScript(FormatScriptEvent(ev), &again, &againError));
      FUZZ_CHECK(again.events.size() == 1 && again.events[0].kind == ev.kind && again.events[0].pass == ev.pass);
      FUZZ_CHECK(again.events[0].code == ev.code && again.events[0].x == ev.x && again.events[0].y == ev.y);
      FUZZ_CHECK(again.events[0].slot == ev.slot && again.events[0].control == ev.control);
      FUZZ_CHECK(again.events[0].value == ev.value && again.events[0].name == ev.name);
    }
    // Every step's duration lies in 1..kMaxStepMs milliseconds.
    for (const auto& [pass, ms] : script.steps) FUZZ_CHECK(ms >= 1 && ms <= kMaxStepMs);
  } else {
    // A refused script names its line.
    FUZZ_CHECK(error.compare(0, 5, "line ") == 0);
  }

  // The file reader gives the same answer as the text reader.
  kbz::fuzz::WriteInput("input.txt", data, size);
  InputScript fromFile;
  std::string fileError;
  const bool fileOk = LoadInputScript("input.txt", &fromFile, &fileError);
  // This relies on error staying empty when the text reader accepts; a refusal always left a "line
  // " message there.
  FUZZ_CHECK(fileOk == error.empty());
  FUZZ_CHECK(fromFile.events.size() == script.events.size());
  FUZZ_CHECK(fromFile.steps == script.steps);

  std::vector<DisplayMode> modes;
  // error is reused from here on, so its earlier contents no longer matter.
  if (ParseModeList(text, &modes, &error)) {
    // An accepted mode list is never empty, and both sides of each mode lie in 1..65535.
    FUZZ_CHECK(!modes.empty());
    for (const DisplayMode& m : modes)
      FUZZ_CHECK(m.width >= 1 && m.width <= 65535 && m.height >= 1 && m.height <= 65535);
  }
  Fault fault;
  // Only run: neither its answer nor the Fault it fills is checked.
  ParseFault(text, &fault, &error);
  return 0;
}
