#include "util/text_layout.h"

namespace {

constexpr int kPipeCodes = 15;

// The pipe codes in the order they are processed: "|01" .. "|15".
const std::string kPipeCode[kPipeCodes] = {
    "|01", "|02", "|03", "|04", "|05", "|06", "|07", "|08",
    "|09", "|10", "|11", "|12", "|13", "|14", "|15",
};

const std::string kPipeAnsi[kPipeCodes] = {
    "\x1b[0;34m",   "\x1b[0;32m",   "\x1b[0;36m",   "\x1b[0;31m",   "\x1b[0;35m",
    "\x1b[0;33m",   "\x1b[0m",      "\x1b[0;1;30m", "\x1b[0;1;34m", "\x1b[0;1;32m",
    "\x1b[0;1;36m", "\x1b[0;1;31m", "\x1b[0;1;35m", "\x1b[0;1;33m", "\x1b[0;1m",
};

// Replaces every code of the table, one code number at a time and always
// its first occurrence, by what replacement(i) gives. The order matters when
// a removal joins its neighbours into a new code: only codes not yet
// processed are caught. The text is cut to 255 after each step.
template <typename Replacement>
std::string ReplacePipeCodes(std::string text, Replacement replacement) {
  text = CutText(std::move(text));
  for (int i = 0; i < kPipeCodes; ++i) {
    const std::string& code = kPipeCode[i];
    for (std::size_t p = text.find(code); p != std::string::npos; p = text.find(code)) {
      text = CutText(text.substr(0, p) + replacement(i) + text.substr(p + code.size()));
    }
  }
  return text;
}

int LengthOf(const std::string& text) {
  return static_cast<int>(text.size() < kMaxText ? text.size() : kMaxText);
}

}  // namespace

Text Replicate(const std::string& piece, int count) {
  std::string out;
  if (piece.empty()) return Text(out);
  for (int i = 0; i < count && out.size() < kMaxText; ++i) out += piece;
  return Text(std::move(out));
}

Text CenterText(const std::string& text, int width) {
  const int count = (width - LengthOf(text)) / 2;
  return Text(Replicate(" ", count) + text);
}

Text PadRight(const std::string& text, int width) {
  return Text(text + Replicate(" ", width - LengthOf(text)));
}

Text PipeToAnsi(const std::string& text) {
  return Text(ReplacePipeCodes(text, [](int i) -> const std::string& { return kPipeAnsi[i]; }));
}

Text StripPipeCodes(const std::string& text) {
  return Text(ReplacePipeCodes(text, [](int) { return std::string(); }));
}

const std::string& PipeCodeAnsi(int n) {
  static const std::string kNone;
  return n >= 1 && n <= kPipeCodes ? kPipeAnsi[n - 1] : kNone;
}
