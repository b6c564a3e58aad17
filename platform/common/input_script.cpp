// Reader and writer of the input script.
#include "platform/common/input_script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kbz::platform {

namespace {

// Whole decimal number in [lo, hi]; no sign for lo >= 0.
bool ParseNumber(const std::string& word, long long lo, long long hi, long long* out) {
  // At most 18 characters are taken, so value * 10 cannot overflow a long long even before the
  // range check.
  if (word.empty() || word.size() > 18) return false;
  size_t i = 0;
  bool negative = false;
  // A minus sign is taken only when negatives are allowed. A lone '-' fails below, leading zeros
  // pass ('007' is 7), and '+' is never accepted.
  if (word[0] == '-' && lo < 0) {
    negative = true;
    i = 1;
  }
  if (i >= word.size()) return false;
  long long value = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    value = value * 10 + (word[i] - '0');
  }
  if (negative) value = -value;
  if (value < lo || value > hi) return false;
  *out = value;
  return true;
}

std::string LineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

bool ParseButton(const std::string& word, MouseButton* button) {
  if (word == "left")
    *button = MouseButton::Left;
  else if (word == "right")
    *button = MouseButton::Right;
  else if (word == "middle")
    *button = MouseButton::Middle;
  else
    return false;
  return true;
}

// The index of word in names, or -1.
template <size_t N>
int IndexOf(const std::string& word, const char* const (&names)[N]) {
  // The index becomes the event's control value, so the order of the names fixes the codes.
  for (size_t i = 0; i < N; ++i)
    if (word == names[i]) return static_cast<int>(i);
  return -1;
}

bool ParsePad(const std::vector<std::string>& w, int line, ScriptEvent* ev, std::string* error) {
  static const char kUsage[] =
      "expected '<pass> pad connect <slot> [name]', 'pad disconnect <slot>', 'pad down|up <slot> <button>' or "
      "'pad axis <slot> <axis> <value>'";
  // The words are the pass, 'pad', the action, the slot, then whatever the action takes.
  if (w.size() < 4) {
    *error = LineError(line, kUsage);
    return false;
  }
  long long n = 0;
  // The slot is read before the action, so any pad line with a bad slot reports the slot, whatever
  // its action.
  if (!ParseNumber(w[3], 0, 3, &n)) {
    *error = LineError(line, "'" + w[3] + "' is not a pad slot (0 to 3)");
    return false;
  }
  ev->slot = static_cast<int32_t>(n);
  const std::string& what = w[2];
  if (what == "connect") {
    ev->kind = ScriptEventKind::PadConnect;
    std::string name;
    // The name is every word after the slot, joined by single spaces, so runs of blanks in the
    // script collapse.
    for (size_t i = 4; i < w.size(); ++i) name += (i > 4 ? " " : "") + w[i];
    // Comparing with ScriptPadName accepts only a name already in the form FormatScriptEvent
    // writes: within the byte limit and with no control bytes, which would become '_'.
    if (name.size() > static_cast<size_t>(kPadNameBytes) || ScriptPadName(name) != name) {
      *error = LineError(line, "a pad name has at most " + std::to_string(kPadNameBytes) + " printable bytes");
      return false;
    }
    ev->name = name;
    return true;
  }
  // Each action needs an exact word count: disconnect 4, down and up 5, axis 6. A wrong count
  // falls through to the usage message.
  if (what == "disconnect" && w.size() == 4) {
    ev->kind = ScriptEventKind::PadDisconnect;
    return true;
  }
  if ((what == "down" || what == "up") && w.size() == 5) {
    ev->kind = what == "down" ? ScriptEventKind::PadDown : ScriptEventKind::PadUp;
    ev->control = IndexOf(w[4], kPadButtonNames);
    if (ev->control < 0) {
      *error = LineError(line, "unknown pad button '" + w[4] +
                                   "' (a b x y back guide start leftstick rightstick "
                                   "leftshoulder rightshoulder dpup dpdown dpleft dpright)");
      return false;
    }
    return true;
  }
  if (what == "axis" && w.size() == 6) {
    ev->kind = ScriptEventKind::PadAxis;
    ev->control = IndexOf(w[4], kPadAxisNames);
    if (ev->control < 0) {
      *error = LineError(line, "unknown pad axis '" + w[4] + "' (leftx lefty rightx righty triggerleft triggerright)");
      return false;
    }
    if (!ParseNumber(w[5], -32768, 32767, &n)) {
      *error = LineError(line, "'" + w[5] + "' is not an axis value (-32768 to 32767)");
      return false;
    }
    ev->value = static_cast<int32_t>(n);
    return true;
  }
  *error = LineError(line, kUsage);
  return false;
}

bool ParseLine(const std::vector<std::string>& w, int line, ScriptEvent* ev, std::string* error) {
  long long n = 0;
  // The pass number takes the full uint32_t range, 0 to 4294967295.
  if (!ParseNumber(w[0], 0, 0xFFFFFFFFll, &n)) {
    *error = LineError(line, "'" + w[0] + "' is not a pass number");
    return false;
  }
  ev->pass = static_cast<uint32_t>(n);
  ev->line = line;
  if (w.size() < 2) {
    *error = LineError(line, "missing event after the pass number");
    return false;
  }
  const std::string& verb = w[1];
  // expect demands an exact word count and writes the usage as the error; coord parses one
  // coordinate into the given field.
  auto expect = [&](size_t count, const char* usage) {
    if (w.size() == count) return true;
    *error = LineError(line, std::string("expected '") + usage + "'");
    return false;
  };
  auto coord = [&](const std::string& word, int32_t* out) {
    long long v = 0;
    if (!ParseNumber(word, 0, 65535, &v)) {
      *error = LineError(line, "'" + word + "' is not a coordinate (0 to 65535)");
      return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
  };
  if (verb == "key") {
    if (!expect(4, "<pass> key down|up <vk>")) return false;
    if (w[2] == "down")
      ev->kind = ScriptEventKind::KeyDown;
    else if (w[2] == "up")
      ev->kind = ScriptEventKind::KeyUp;
    else {
      *error = LineError(line, "key event must be 'down' or 'up', not '" + w[2] + "'");
      return false;
    }
    if (!ParseNumber(w[3], 0, 255, &n)) {
      *error = LineError(line, "'" + w[3] + "' is not a virtual-key code (0 to 255)");
      return false;
    }
    ev->code = static_cast<int32_t>(n);
    return true;
  }
  if (verb == "char") {
    if (!expect(3, "<pass> char <code>")) return false;
    if (!ParseNumber(w[2], 0, 255, &n)) {
      *error = LineError(line, "'" + w[2] + "' is not a character code (0 to 255)");
      return false;
    }
    ev->kind = ScriptEventKind::Char;
    ev->code = static_cast<int32_t>(n);
    return true;
  }
  if (verb == "mouse") {
    // The size check comes first because w[2] is read; 'mouse' alone gets the generic mouse
    // message.
    if (w.size() >= 3 && w[2] == "move") {
      if (!expect(5, "<pass> mouse move <x> <y>")) return false;
      ev->kind = ScriptEventKind::MouseMove;
      return coord(w[3], &ev->x) && coord(w[4], &ev->y);
    }
    if (w.size() >= 3 && (w[2] == "down" || w[2] == "up")) {
      if (!expect(6, "<pass> mouse down|up left|right|middle <x> <y>")) return false;
      ev->kind = w[2] == "down" ? ScriptEventKind::MouseDown : ScriptEventKind::MouseUp;
      if (!ParseButton(w[3], &ev->button)) {
        *error = LineError(line, "mouse button must be left, right or middle, not '" + w[3] + "'");
        return false;
      }
      // If x is bad, y is not parsed, so the error names the first bad coordinate.
      return coord(w[4], &ev->x) && coord(w[5], &ev->y);
    }
    *error = LineError(line, "mouse event must be 'move', 'down' or 'up'");
    return false;
  }
  if (verb == "wheel") {
    if (w.size() != 3 && w.size() != 4) {
      *error = LineError(line, "expected '<pass> wheel <dy> [<dx>]'");
      return false;
    }
    long long dy = 0, dx = 0;
    // dx is optional and stays 0 when absent; the pair is stored with dy in y and dx in x.
    if (!ParseNumber(w[2], -32768, 32767, &dy) || (w.size() == 4 && !ParseNumber(w[3], -32768, 32767, &dx))) {
      *error = LineError(line, "wheel movement must be a whole number from -32768 to 32767");
      return false;
    }
    ev->kind = ScriptEventKind::Wheel;
    ev->y = static_cast<int32_t>(dy);
    ev->x = static_cast<int32_t>(dx);
    return true;
  }
  if (verb == "pad") return ParsePad(w, line, ev, error);
  if (verb == "step") {
    if (!expect(3, "<pass> step <ms>")) return false;
    // A step's length in ms is kept in code. It is not an event: ParseInputScript puts it in the
    // script's step table.
    if (!ParseNumber(w[2], 1, kMaxStepMs, &n)) {
      *error = LineError(line, "'" + w[2] + "' is not a step (1 to " + std::to_string(kMaxStepMs) + " ms)");
      return false;
    }
    ev->kind = ScriptEventKind::Step;
    ev->code = static_cast<int32_t>(n);
    return true;
  }
  struct Simple {
    const char* name;
    ScriptEventKind kind;
  };
  // These verbs take no words after them, and any extra word is an error.
  static const Simple simple[] = {{"activate", ScriptEventKind::Activate},
                                  {"deactivate", ScriptEventKind::Deactivate},
                                  {"minimize", ScriptEventKind::Minimize},
                                  {"restore", ScriptEventKind::Restore},
                                  {"close", ScriptEventKind::Close}};
  for (const Simple& s : simple) {
    if (verb == s.name) {
      if (!expect(2, (std::string("<pass> ") + s.name).c_str())) return false;
      ev->kind = s.kind;
      return true;
    }
  }
  *error = LineError(line, "unknown event '" + verb + "'");
  return false;
}

}  // namespace

bool ParseInputScript(const std::string& text, InputScript* script, std::string* error) {
  // Only the events are cleared. Steps already in the script stay, so a pass given a step before
  // counts as a duplicate here.
  script->events.clear();
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    const size_t hash = raw.find('#');
    // '#' starts a comment anywhere on the line, even inside a word.
    if (hash != std::string::npos) raw.resize(hash);
    std::vector<std::string> words;
    std::string word;
    for (char c : raw) {
      // '\r' counts as a blank, so CRLF files parse; getline has already removed the '\n'.
      if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
    // Blank and comment-only lines are skipped but still counted for line numbers.
    if (words.empty()) continue;
    ScriptEvent ev;
    // Parsing stops at the first bad line, and the events before it stay in the script.
    if (!ParseLine(words, line, &ev, error)) return false;
    if (ev.kind == ScriptEventKind::Step) {
      // Each pass takes one step, so a second step line for the same pass is an error rather than
      // replacing the first.
      if (!script->steps.emplace(ev.pass, static_cast<uint32_t>(ev.code)).second) {
        *error = LineError(line, "pass " + std::to_string(ev.pass) + " already has a step");
        return false;
      }
      continue;
    }
    script->events.push_back(ev);
  }
  return true;
}

std::string FormatScriptEvent(const ScriptEvent& ev) {
  static const char* const kButtons[] = {"left", "right", "middle"};
  const std::string pass = std::to_string(ev.pass);
  const std::string xy = std::to_string(ev.x) + " " + std::to_string(ev.y);
  switch (ev.kind) {
    case ScriptEventKind::KeyDown:
      return pass + " key down " + std::to_string(ev.code);
    case ScriptEventKind::KeyUp:
      return pass + " key up " + std::to_string(ev.code);
    case ScriptEventKind::Char:
      return pass + " char " + std::to_string(ev.code);
    case ScriptEventKind::MouseMove:
      return pass + " mouse move " + xy;
    case ScriptEventKind::MouseDown:
      return pass + " mouse down " + kButtons[static_cast<int>(ev.button)] + " " + xy;
    case ScriptEventKind::MouseUp:
      return pass + " mouse up " + kButtons[static_cast<int>(ev.button)] + " " + xy;
    case ScriptEventKind::Activate:
      return pass + " activate";
    case ScriptEventKind::Deactivate:
      return pass + " deactivate";
    case ScriptEventKind::Minimize:
      return pass + " minimize";
    case ScriptEventKind::Restore:
      return pass + " restore";
    case ScriptEventKind::Close:
      return pass + " close";
    case ScriptEventKind::Wheel:
      // dx is written only when nonzero, matching the parser's default of 0 for a missing dx.
      return pass + " wheel " + std::to_string(ev.y) + (ev.x != 0 ? " " + std::to_string(ev.x) : std::string());
    case ScriptEventKind::PadConnect: {
      // The name goes through ScriptPadName so the line parses back; an empty name leaves the line
      // ending at the slot.
      const std::string name = ScriptPadName(ev.name);
      return pass + " pad connect " + std::to_string(ev.slot) + (name.empty() ? std::string() : " " + name);
    }
    case ScriptEventKind::PadDisconnect:
      return pass + " pad disconnect " + std::to_string(ev.slot);
    case ScriptEventKind::PadDown:
    case ScriptEventKind::PadUp:
      // A control outside the name table yields just the pass number instead of indexing past the
      // table.
      if (ev.control < 0 || ev.control >= static_cast<int32_t>(std::size(kPadButtonNames))) return pass;
      return pass + (ev.kind == ScriptEventKind::PadDown ? " pad down " : " pad up ") + std::to_string(ev.slot) + " " +
             kPadButtonNames[ev.control];
    case ScriptEventKind::PadAxis:
      if (ev.control < 0 || ev.control >= static_cast<int32_t>(std::size(kPadAxisNames))) return pass;
      return pass + " pad axis " + std::to_string(ev.slot) + " " + kPadAxisNames[ev.control] + " " +
             std::to_string(ev.value);
    case ScriptEventKind::Step:
      return pass + " step " + std::to_string(ev.code);
  }
  // This is reached only for a kind value outside the listed cases.
  return pass;
}

std::string ScriptPadName(const std::string& name) {
  std::string out;
  bool gap = false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // A run of blanks becomes one space, and only between kept characters. gap is set only once
    // out has content, and a trailing gap is never emitted, so '  a   b ' becomes 'a b'.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    // Control bytes, DEL and '#' become '_', since '#' would start a comment when the line is read
    // back. Bytes from 128 up pass unchanged, so UTF-8 text survives.
    out.push_back(c < 32 || c == 127 || c == '#' ? '_' : ch);
  }
  if (out.size() > static_cast<size_t>(kPadNameBytes)) {
    // out[cut] is the first byte dropped. If it is a UTF-8 continuation byte (10xxxxxx), the cut
    // moves back to that character's lead byte, dropping the whole character.
    size_t cut = static_cast<size_t>(kPadNameBytes);
    // Back to the start of a character: never keep half of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    // The cut can leave a trailing space from a collapsed gap, which is removed so the name stays
    // in the form the parser accepts.
    out.resize(cut);
    while (!out.empty() && out.back() == ' ') out.pop_back();
  }
  return out;
}

bool LoadInputScript(const std::string& path, InputScript* script, std::string* error) {
  // Binary mode keeps the file's bytes as they are; the parser itself treats '\r' as a blank.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot open input script '" + path + "'";
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string message;
  if (!ParseInputScript(text.str(), script, &message)) {
    *error = "input script '" + path + "' " + message;
    return false;
  }
  return true;
}

}  // namespace kbz::platform
