// The headless input script: one event per line, delivered in a given main-loop pass's message pump.
//   <pass> key down|up <vk>      <pass> char <code>
//   <pass> mouse move <x> <y>    <pass> mouse down|up left|right|middle <x> <y>
//   <pass> activate | deactivate | minimize | restore | close
//   <pass> step <ms>             the pass's elapsed time, in place of the fixed clock step
// '#' starts a comment; fields are separated by blanks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kbz::platform {

enum class ScriptEventKind {
  KeyDown,
  KeyUp,
  Char,
  MouseMove,
  MouseDown,
  MouseUp,
  Activate,
  Deactivate,
  Minimize,
  Restore,
  Close,
  Step  // only while parsing: steps are kept in InputScript::steps
};
enum class MouseButton { Left, Right, Middle };

struct ScriptEvent {
  uint32_t pass = 0;
  ScriptEventKind kind = ScriptEventKind::KeyDown;
  int32_t code = 0;  // key: virtual-key code 0..255; char: character code 0..255; step: milliseconds
  MouseButton button = MouseButton::Left;
  int32_t x = 0, y = 0;  // client pixels, 0..65535
  int line = 0;          // line number in the file, from 1
};

inline constexpr uint32_t kMaxStepMs = 3600000;

struct InputScript {
  std::vector<ScriptEvent> events;     // in file order; passes need not be sorted
  std::map<uint32_t, uint32_t> steps;  // pass -> its elapsed time in ms (1 to kMaxStepMs); one per pass
};

// Parses script text. False with "line N: ..." in *error at the first malformed line.
bool ParseInputScript(const std::string& text, InputScript* script, std::string* error);
// One script line for an event (without the line end), in the form the parser reads back.
std::string FormatScriptEvent(const ScriptEvent& event);

// Reads and parses a file. False with a message naming the file (and the line) on failure.
bool LoadInputScript(const std::string& path, InputScript* script, std::string* error);

}  // namespace kbz::platform
