// What the two fault handlers share: text built without allocating, the signals' names, the handler's own
// frames dropped from a backtrace, and FaultWrite (the same on every system: FaultWriteBytes is the system's).
#include "platform/fault_common.h"

#include <csignal>

namespace kbz::platform {

namespace {

constexpr FaultSignal kSignals[] = {
    {SIGSEGV, "SIGSEGV", "invalid memory access"},
#ifdef SIGBUS
    {SIGBUS, "SIGBUS", "bus error (bad memory access)"},
#endif
    {SIGFPE, "SIGFPE", "arithmetic fault"},
    {SIGILL, "SIGILL", "illegal instruction"},
    {SIGABRT, "SIGABRT", "abort (a failed check, or abort called)"},
};

}  // namespace

FaultText& FaultText::Text(const char* text) {
  // Stops one byte short of the buffer's end, keeping room for the terminating zero. Whatever does
  // not fit is dropped without notice.
  for (const char* p = text != nullptr ? text : ""; *p != '\0' && length_ + 1 < sizeof buffer_; ++p)
    buffer_[length_++] = *p;
  buffer_[length_] = '\0';
  return *this;
}

FaultText& FaultText::Hex(uint64_t value) { return Text("0x").HexDigits(value, 1, false); }

FaultText& FaultText::HexDigits(uint64_t value, int minDigits, bool upperCase) {
  const char* digitSet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  // At most 16 digits for a 64-bit value, collected least significant first.
  char digits[2 * sizeof value];
  int n = 0;
  do {
    digits[n++] = digitSet[value & 0xF];
    value >>= 4;
  } while (value != 0);
  // minDigits is clamped to 1..16. For example, 0x2A with minDigits 8 and upper case collects
  // "A2", adds six zeros, then reverses the digits into "0000002A".
  const int width = minDigits < 1 ? 1 : minDigits > 16 ? 16 : minDigits;
  char text[sizeof digits + 1];
  int t = 0;
  for (int i = n; i < width; ++i) text[t++] = '0';
  while (n > 0) text[t++] = digits[--n];
  text[t] = '\0';
  return Text(text);
}

FaultText& FaultText::Dec(int64_t value) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  // Subtracting the unsigned value from 0 gives the magnitude without a signed overflow, even for
  // the most negative int64_t. For example, -5 becomes 5 and is written as "-5".
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  // Room for 24 digits, a sign and the terminating zero.
  char text[sizeof digits + 2];
  int t = 0;
  if (negative) text[t++] = '-';
  while (n > 0) text[t++] = digits[--n];
  text[t] = '\0';
  return Text(text);
}

void FaultText::Clear() {
  length_ = 0;
  buffer_[0] = '\0';
}

const FaultSignal* FaultSignals(int* count) {
  *count = static_cast<int>(sizeof kSignals / sizeof kSignals[0]);
  return kSignals;
}

void NameFault(int signalNumber, FaultInfo* fault) {
  fault->signalNumber = signalNumber;
  fault->signalName = "signal";
  fault->description = "fatal signal";
  // Scans the whole table. A number it does not contain keeps the "signal" / "fatal signal"
  // defaults.
  for (const FaultSignal& s : kSignals)
    if (s.number == signalNumber) {
      fault->signalName = s.name;
      fault->description = s.description;
    }
}

// If the address is 0 or is not among the frames, first stays 0 and every frame is kept. For
// example, [h0, h1, ip, c] becomes [ip, c] and the function returns 2.
int DropHandlerFrames(uintptr_t instructionAddress, void** frames, int count) {
  int first = 0;
  for (int i = 0; i < count; ++i)
    if (instructionAddress != 0 && reinterpret_cast<uintptr_t>(frames[i]) == instructionAddress) {
      first = i;
      break;
    }
  for (int i = first; i < count; ++i) frames[i - first] = frames[i];
  return count - first;
}

void FaultWrite(int fd, const char* text) {
  if (fd < 0 || text == nullptr) return;
  size_t length = 0;
  while (text[length] != '\0') ++length;
  FaultWriteBytes(fd, text, length);
}

}  // namespace kbz::platform
