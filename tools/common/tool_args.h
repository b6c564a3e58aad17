// Command-line helpers shared by the asset tools: "--name value" options with checked numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kbz::tools {

// Options as "--name value" pairs and "--flag" switches; everything else is a positional argument.
class ToolArgs {
 public:
  // flags: the option names that take no value. False (with error()) on a malformed command line.
  bool Parse(int argc, char** argv, const std::vector<std::string>& flags);
  const std::string& error() const { return error_; }

  bool Has(const std::string& name) const {
    used_[name] = true;
    return values_.count(name) != 0 || flags_.count(name) != 0;
  }
  std::string Text(const std::string& name, const std::string& fallback = {}) const;
  // A decimal integer within [low, high]; false (with error()) when present and malformed or out of range.
  bool Int(const std::string& name, int64_t low, int64_t high, int64_t fallback, int64_t* out);
  // "WxH", each within [1, high].
  bool Size(const std::string& name, int high, int fallbackWidth, int fallbackHeight, int* width, int* height);
  // "RRGGBB" or "RRGGBBAA" hexadecimal into r, g, b, a.
  bool Color(const std::string& name, uint32_t fallback, uint8_t rgba[4]);
  // Options given but never read: misspellings are reported instead of ignored.
  std::vector<std::string> Unused() const;

  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, bool> flags_;
  mutable std::map<std::string, bool> used_;
  std::vector<std::string> positional_;
  std::string error_;
};

// Parses a whole decimal integer (optional sign) into [low, high].
bool ParseInt(const std::string& text, int64_t low, int64_t high, int64_t* out);

}  // namespace kbz::tools
