// The input script: one event per line, delivered in a given pass's message pump (the headless backend replays it,
// the host's recording writes it).
//   <pass> key down|up <vk>      <pass> char <code>
//   <pass> mouse move <x> <y>    <pass> mouse down|up left|right|middle <x> <y>
//   <pass> activate | deactivate | minimize | restore | close
//   <pass> step <ms>             the pass's elapsed time, in place of the fixed clock step
//   <pass> wheel <dy> [<dx>]     wheel movement in 1/120 of a notch (-32768 to 32767)
//   <pass> pad connect <slot> [name]     <pass> pad disconnect <slot>
//   <pass> pad down|up <slot> <button>   <pass> pad axis <slot> <axis> <value>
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
  Wheel,
  PadConnect,
  PadDisconnect,
  PadDown,
  PadUp,
  PadAxis,
  Step  // only while parsing: steps are kept in InputScript::steps
};
enum class MouseButton { Left, Right, Middle };

struct ScriptEvent {
  uint32_t pass = 0;
  ScriptEventKind kind = ScriptEventKind::KeyDown;
  int32_t code = 0;  // key: virtual-key code 0..255; char: character code 0..255; step: milliseconds
  MouseButton button = MouseButton::Left;
  int32_t x = 0, y = 0;  // client pixels, 0..65535; wheel: y is dy, x is dx (-32768..32767)
  int32_t slot = 0;      // pad: 0..3
  int32_t control = 0;   // pad: the button (0..14) or axis (0..5)
  int32_t value = 0;     // pad axis: -32768..32767
  std::string name;      // pad connect: the pad's name (may be empty)
  int line = 0;          // line number in the file, from 1
};

inline constexpr int kPadNameBytes = 63;  // the longest pad name a script line carries

// The script's (and SDL2's) names of the pad buttons, in button order, and of the axes, in axis order.
inline constexpr const char* kPadButtonNames[] = {"a",
                                                  "b",
                                                  "x",
                                                  "y",
                                                  "back",
                                                  "guide",
                                                  "start",
                                                  "leftstick",
                                                  "rightstick",
                                                  "leftshoulder",
                                                  "rightshoulder",
                                                  "dpup",
                                                  "dpdown",
                                                  "dpleft",
                                                  "dpright"};
inline constexpr const char* kPadAxisNames[] = {"leftx", "lefty", "rightx", "righty", "triggerleft", "triggerright"};

// A pad name as a script line carries it: blanks separate words, which are joined by single spaces; other
// control bytes and '#' become '_'; at most kPadNameBytes bytes, not cut inside a UTF-8 sequence.
std::string ScriptPadName(const std::string& name);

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
