#include "bulletin/message_files.h"

#include "os/plain_text.h"
#include "util/credits.h"
#include "util/text_layout.h"

namespace {

const char* const kTitle = kProductTitle;
const std::string kVersion = std::string(" ") + kProductVersion;
const std::string kEol = "\r\n";

const char kDoubleRule = '\xCD';  // ═
const char kSingleRule = '\xC4';  // ─
const char* const kDot = "\xFA";  // ·
const char* const kBar = "\xDD";  // ▌

std::string Esc(const char* params) { return std::string("\x1b[") + params; }

// The codes of the rules' runs: B and D for the frame, b and d for the
// middle of the time line.
const std::string kRuleBright = Esc("0;1;34m");
const std::string kRuleDark = Esc("0;34m");
const std::string kTimeBright = Esc("0;34;1m");
const std::string kTimeDark = Esc("0;34m");
const std::string kReset = Esc("0m");
const std::string kBold = Esc("0;1m");
const std::string kMagenta = Esc("0;1;35m");
// The credit bar: white and black on light grey; dark grey on black.
const std::string kBarCapital = Esc("0;1;47m");
const std::string kBarText = Esc("0;30;47m");
const std::string kDarkGrey = Esc("0;1;30m");

// Rules as runs: a code letter and a count per run, as in "B1 D2 B3".
const char* const kTopDouble = "B1 D2 B3 D20 B4 D5 B1 D1 B5 D8 B1 D2 B3 D10 B5 D4 B4";
const char* const kTopSingle = "B1 D2 B3 D20 B4 D5 B1 D1 B6 D7 B1 D2 B3 D10 B5 D4 B4";
const char* const kHeaderDouble = "B2 D1 B1 D21 B2 D3 B3 D1 B5 D10 B2 B6 D10 B3 D4 B5";
const char* const kHeaderSingle = "B2 D1 B1 D21 B2 D3 B3 D1 B6 D9 B2 B6 D10 B3 D4 B5";
const char* const kFooter = kHeaderDouble;
const char* const kTimeMiddle = "b4 d4 b10 d3 b6 d5 b3 d7 b5 d8";

const std::string& RunCode(char letter) {
  switch (letter) {
    case 'B': return kRuleBright;
    case 'D': return kRuleDark;
    case 'b': return kTimeBright;
    default: return kTimeDark;
  }
}

// Every run starts with its code, also after a run of the same code.
std::string Rule(const char* runs, char rule_char) {
  std::string out;
  for (const char* p = runs; *p != '\0';) {
    const char letter = *p++;
    const char* end = nullptr;
    const long count = LeadingDecimal(p, &end);
    out += RunCode(letter) + std::string(static_cast<std::size_t>(count), rule_char);
    p = end;
    while (*p == ' ') ++p;
  }
  return out;
}

std::string Blanks(int count) { return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ' '); }

// Blanks that centre a line of the given length on base.
std::string CentringFill(const MessageDraft& draft, int base, std::size_t length) {
  return draft.Centre ? Blanks(base - static_cast<int>(length) / 2) : "";
}

std::string PlainLine(const std::string& line) { return StripPipeCodes(line).str(); }
std::string AnsiLine(const std::string& line) { return PipeToAnsi(line).str(); }

template <typename Each>
void ForEachLine(const MessageDraft& draft, Each each) {
  const int total = draft.LineTotal < kMaxMessageLines ? draft.LineTotal : kMaxMessageLines;
  for (int i = 0; i < total; ++i) each(draft.Lines[i].str());
}

// Writes text, putting a colour code in front wherever the colour changes.
struct ColouredText {
  std::string out;
  std::string colour;
  void Put(const std::string& code, const std::string& text) {
    if (code != colour) out += code;
    colour = code;
    out += text;
  }
};

// "▌ ", the text, a blank, "▌": the capitals and the opening in white, the
// rest in black, on light grey; the closing in dark grey.
void CreditField(ColouredText& bar, const std::string& text) {
  bar.Put(kBarCapital, std::string(kBar) + " ");
  for (char c : text) bar.Put(c >= 'A' && c <= 'Z' ? kBarCapital : kBarText, std::string(1, c));
  bar.Put(kBarText, " ");
  bar.Put(kDarkGrey, kBar);
}

std::string CreditBar() {
  ColouredText bar;
  bar.out = Esc("9C");
  CreditField(bar, kTitle);
  CreditField(bar, kCreditPart1);
  CreditField(bar, kCreditPart2);
  return bar.out + kReset;
}

std::string TimeLine(const MessageSignature& sign, char rule_char) {
  const std::string ends(2, rule_char);
  const std::string dot = kMagenta + kDot;
  return kTimeBright + ends + dot + kBold + sign.time + dot + Rule(kTimeMiddle, rule_char) + dot +
         kBold + sign.date + dot + kTimeBright + ends;
}

std::string AnsiClosingPrompt() {
  return kBold + Blanks(25) + "Press [" + kReset + "EnTEr" + kBold + "] to Continue" + kDarkGrey + ": " +
         Esc("0;30m") + "\x01" + Esc("0;37;1m");
}

// "C R I E R W A L L": the title in capitals, a blank between the letters.
std::string SpacedTitle() {
  std::string out;
  for (const char* p = kTitle; *p != '\0'; ++p) {
    if (!out.empty()) out += ' ';
    out += static_cast<char>(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
  }
  return out;
}

}  // namespace

MessageSet CurrentMessageSet() {
  return {kMessageLock, kMessageCommit, kRecordFile, {kAnsiFile, kPlainFile}};
}

std::string RecordFileText(const MessageDraft& draft, const MessageSignature& sign) {
  std::string out = sign.record_name + " " + sign.emotions + kEol + kEol;
  ForEachLine(draft, [&](const std::string& line) {
    const std::string plain = PlainLine(line);
    out += CentringFill(draft, 39, plain.size()) + plain + kEol;
  });
  return out;
}

std::string AnsiFileText(const MessageDraft& draft, const MessageSignature& sign) {
  const bool single = draft.Border == 2;
  const char rule_char = single ? kSingleRule : kDoubleRule;
  std::string out = kEol;
  out += Esc("2J") + Esc("0;30m") + "\x02\x05" + kEol;
  out += Rule(single ? kTopSingle : kTopDouble, rule_char) + kEol;
  out += Esc("0;1;44m") + " OYEZ " + Blanks(73) + kReset + kEol;
  out += Rule(single ? kHeaderSingle : kHeaderDouble, rule_char) + kReset + kEol;
  out += kBold + sign.display_name + " " + kReset + sign.emotions + kBold + "..." + kEol;
  out += kEol;
  ForEachLine(draft, [&](const std::string& line) {
    const std::string ansi = AnsiLine(line);
    out += CentringFill(draft, 39, ansi.size()) + draft.ColourCode.str() + ansi + kEol;
  });
  out += kEol;
  out += Rule(kFooter, rule_char) + kReset + Esc("255D") + kEol;
  out += CreditBar() + kEol;
  out += TimeLine(sign, rule_char) + kEol;
  out += kEol;
  return out + AnsiClosingPrompt();
}

std::string PlainFileText(const MessageDraft& draft, const MessageSignature& sign) {
  const std::string rule(80, kDoubleRule);
  std::string out = rule + Blanks(16) + SpacedTitle() + kVersion + kEol;
  out += rule + sign.display_name + " " + sign.emotions + "..." + kEol;
  out += kEol;
  ForEachLine(draft, [&](const std::string& line) {
    const std::string plain = PlainLine(line);
    out += CentringFill(draft, 40, plain.size()) + plain + kEol;
  });
  out += kEol;
  out += std::string(2, kDoubleRule) + kDot + sign.time + kDot + std::string(56, kDoubleRule) + kDot +
         sign.date + kDot + std::string(2, kDoubleRule) + kEol;
  return out + Blanks(25) + "Press [EnTEr] to Continue: \x01";
}

std::vector<std::string> LogCopyLines(const MessageDraft& draft) {
  std::vector<std::string> lines;
  ForEachLine(draft, [&](const std::string& line) {
    lines.push_back(CentringFill(draft, 40, line.size()) + PlainLine(line));
  });
  return lines;
}
