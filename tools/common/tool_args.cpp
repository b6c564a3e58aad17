// Command-line parsing for the asset tools.
#include "common/tool_args.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kbz::tools {

bool ParseInt(const std::string& text, int64_t low, int64_t high, int64_t* out) {
  // Twenty characters is enough for any int64 with its sign, e.g. "-9223372036854775808"; longer
  // text is refused before strtoll.
  if (text.empty() || text.size() > 20) return false;
  // strtoll sets errno only on overflow, so it is cleared first to tell a genuine result from an
  // earlier error.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // The end pointer must reach the terminator, so "12px" stops at 'p' and is refused.
  if (errno != 0 || end == nullptr || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

bool ToolArgs::Parse(int argc, char** argv, const std::vector<std::string>& flags) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Anything under three characters or not starting with "--" is positional, including a lone
    // "--" or "-x".
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      positional_.push_back(arg);
      continue;
    }
    const std::string name = arg.substr(2);
    if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
      flags_[name] = true;
      continue;
    }
    // A value-taking option as the last argument has nothing left to consume.
    if (i + 1 >= argc) {
      error_ = "option " + arg + " needs a value";
      return false;
    }
    if (values_.count(name) != 0) {
      error_ = "option " + arg + " given twice";
      return false;
    }
    // The next argument is taken as the value even when it starts with "--", so "--first --last"
    // sets first to "--last".
    values_[name] = argv[++i];
  }
  return true;
}

std::string ToolArgs::Text(const std::string& name, const std::string& fallback) const {
  // The name is marked read even when it is absent, so Unused() reports only options that were
  // given and never asked for.
  used_[name] = true;
  const auto found = values_.find(name);
  return found == values_.end() ? fallback : found->second;
}

bool ToolArgs::Int(const std::string& name, int64_t low, int64_t high, int64_t fallback, int64_t* out) {
  used_[name] = true;
  const auto found = values_.find(name);
  if (found == values_.end()) {
    *out = fallback;
    return true;
  }
  if (ParseInt(found->second, low, high, out)) return true;
  error_ = "--" + name + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  return false;
}

bool ToolArgs::Size(const std::string& name, int high, int fallbackWidth, int fallbackHeight, int* width, int* height) {
  used_[name] = true;
  const auto found = values_.find(name);
  if (found == values_.end()) {
    *width = fallbackWidth;
    *height = fallbackHeight;
    return true;
  }
  const std::string& text = found->second;
  // The text splits at the first 'x': "64x32" gives 64 and 32, while "64" or "x32" fails.
  const size_t x = text.find('x');
  int64_t w = 0, h = 0;
  if (x == std::string::npos || !ParseInt(text.substr(0, x), 1, high, &w) ||
      !ParseInt(text.substr(x + 1), 1, high, &h)) {
    error_ = "--" + name + " must be WIDTHxHEIGHT, each from 1 to " + std::to_string(high);
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool ToolArgs::Color(const std::string& name, uint32_t fallback, uint8_t rgba[4]) {
  used_[name] = true;
  const auto found = values_.find(name);
  uint32_t value = fallback;
  if (found != values_.end()) {
    const std::string& text = found->second;
    const bool hexOnly = text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    // An empty string passes the digit test but fails the length test.
    if (!hexOnly || (text.size() != 6 && text.size() != 8)) {
      error_ = "--" + name + " must be RRGGBB or RRGGBBAA in hexadecimal";
      return false;
    }
    // Only six or eight plain hex digits reach strtoul, so there is no sign or prefix and the
    // value fits in 32 bits.
    value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    // Six digits get opaque alpha: "FF8000" becomes 0xFF8000FF.
    if (text.size() == 6) value = value << 8 | 0xFF;
  }
  // Bytes are taken most significant first, so the fallback is read as 0xRRGGBBAA too.
  rgba[0] = static_cast<uint8_t>(value >> 24);
  rgba[1] = static_cast<uint8_t>(value >> 16);
  rgba[2] = static_cast<uint8_t>(value >> 8);
  rgba[3] = static_cast<uint8_t>(value);
  return true;
}

std::vector<std::string> ToolArgs::Unused() const {
  std::vector<std::string> unused;
  // Values are listed before flags, each group in the map's sorted name order.
  for (const auto& [name, value] : values_)
    if (used_.count(name) == 0) unused.push_back("--" + name);
  for (const auto& [name, value] : flags_)
    if (used_.count(name) == 0) unused.push_back("--" + name);
  return unused;
}

}  // namespace kbz::tools
