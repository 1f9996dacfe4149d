#include "line/console_layout_codec.h"

#include <algorithm>

namespace {

constexpr int kColumns = 80;
constexpr char kEsc = 27;
// More parameter bytes than any cursor sequence of the door has: the
// sequence is passed on and its parameters are not looked at.
constexpr std::size_t kMaxParams = 32;

int Clamped(int column) { return std::min(std::max(column, 1), kColumns); }

// The n-th (from 0) number of a CSI's parameters; fallback when it is
// missing, empty or 0.
int Param(const std::string& params, int n, int fallback) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = params.find(';', at);
    if (at == std::string::npos) return fallback;
    ++at;
  }
  int value = 0;
  for (; at < params.size() && params[at] >= '0' && params[at] <= '9'; ++at)
    value = std::min(value * 10 + (params[at] - '0'), 9999);
  return value == 0 ? fallback : value;
}

}  // namespace

void ConsoleLayoutCodec::Encode(const char* door_bytes, std::size_t n, std::string& wire) {
  std::string& out = below_ ? laid_ : wire;
  if (below_) laid_.clear();
  for (std::size_t i = 0; i < n; ++i) Take(door_bytes[i], out);
  if (below_) below_->Encode(laid_, wire);
}

void ConsoleLayoutCodec::Decode(const char* bytes, std::size_t n, std::string& data, std::string& reply) {
  if (below_) below_->Decode(bytes, n, data, reply);
  else data.append(bytes, n);
}

void ConsoleLayoutCodec::Take(char c, std::string& out) {
  switch (state_) {
    case State::kText:
      TakeText(c, out);
      return;
    case State::kEscape:
      out += c;
      state_ = State::kText;
      if (c == '[') {
        state_ = State::kCsi;
        params_.clear();
      } else if (c == '7') {
        saved_ = column_;
      } else if (c == '8') {
        column_ = saved_;
      } else if (c == kEsc) {
        state_ = State::kEscape;
      }
      return;
    case State::kCsi:
      out += c;
      if (c >= 0x20 && c <= 0x3f) {  // parameters and intermediates
        if (params_.size() < kMaxParams) params_ += c;
      } else if (c >= 0x40 && c <= 0x7e) {
        state_ = State::kText;
        EndCsi(c, out);
      } else if (c == kEsc) {
        state_ = State::kEscape;
      } else if (c == 0x18 || c == 0x1a) {  // CAN, SUB: the sequence is dropped
        state_ = State::kText;
      }
      return;
  }
}

void ConsoleLayoutCodec::TakeText(char c, std::string& out) {
  out += c;
  const auto byte = static_cast<unsigned char>(c);
  if (c == kEsc) {
    state_ = State::kEscape;
  } else if (c == '\r') {
    column_ = 1;
  } else if (c == '\b') {
    if (column_ > 1) --column_;
  } else if (c == '\t') {
    if (column_ > 0) column_ = std::min(kColumns, ((column_ - 1) / 8 + 1) * 8 + 1);
  } else if (byte >= 32 && byte != 127 && column_ > 0) {
    if (column_ < kColumns) {
      ++column_;
    } else {
      out += "\r\n";  // where the console has gone on to the next row
      column_ = 1;
    }
  }
}

void ConsoleLayoutCodec::EndCsi(char final_byte, std::string& out) {
  if (!params_.empty() && (params_[0] < '0' || params_[0] > ';')) return;  // private: ESC[?25h
  switch (final_byte) {
    case 'H':
    case 'f': column_ = Clamped(Param(params_, 1, 1)); break;
    case 'G': column_ = Clamped(Param(params_, 0, 1)); break;
    case 'C':
      if (column_ > 0) column_ = Clamped(column_ + Param(params_, 0, 1));
      break;
    case 'D':
      if (column_ > 0) column_ = Clamped(column_ - Param(params_, 0, 1));
      break;
    case 'E':
    case 'F': column_ = 1; break;
    case 's': saved_ = column_; break;
    case 'u': column_ = saved_; break;
    case 'J':
      if (Param(params_, 0, 0) == 2) {
        out += "\x1b[H";  // the console homes the cursor on a clear
        column_ = 1;
      }
      break;
    default: break;
  }
}
