/*
 * Picks the head line, first text line and signature out of a message's bytes, and turns CP437
 * text or rendered cells into UTF-8. The record readers share one splitter on CR LF; the signature
 * is found by its escape sequences alone. Folding counts one byte as one column, so it has to come
 * before the conversion to UTF-8. Nothing is kept between calls.
 */
#include "sysop/message_text.h"

#include <vector>

#include "console/terminal_view.h"
#include "text/cp437.h"

namespace {

// Never empty: an empty text gives one empty line, which lets RecordHeadLine take front()
// unchecked. A closing CR LF gives an empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A blank on black without blink shows nothing.
bool Visible(ConsoleCellValue cell) {
  const bool blank = cell.ch == ' ' || cell.ch == 0 || cell.ch == 255;
  // The high four bits hold the background and blink, so a blank with either counts as visible.
  return !blank || (cell.attr & 0xF0) != 0;
}

int LastVisible(const std::vector<ConsoleCellValue>& row) {
  for (int col = static_cast<int>(row.size()); col > 0; --col)
    if (Visible(row[static_cast<std::size_t>(col - 1)])) return col;
  return 0;
}

}  // namespace

std::string RecordHeadLine(const std::string& record) { return Lines(record).front(); }

std::string FirstMessageLine(const std::string& record) {
  const std::vector<std::string> lines = Lines(record);
  // The search starts at the third line, past the head line and the one after it.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::size_t text = lines[i].find_first_not_of(' ');
    if (text != std::string::npos) return lines[i].substr(text);
  }
  return "";
}

std::string SignedName(const std::string& ansi) {
  const std::string opening = "\r\n\x1b[0;1m";
  const std::size_t start = ansi.find(opening);
  if (start == std::string::npos) return "";
  const std::size_t from = start + opening.size();
  const std::size_t end = ansi.find(" \x1b[0m", from);
  const std::size_t line_end = ansi.find("\r\n", from);
  // With no later line end, line_end is npos, the largest value, and the name is still accepted.
  if (end == std::string::npos || end > line_end) return "";
  return ansi.substr(from, end - from);
}

std::string TextAsUtf8(const std::string& cp437) {
  std::string kept;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(cp437[i]);
    if (c == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
    if (c < 32 && c != '\n' && c != '\t') continue;
    if (c == 127) continue;
    kept += static_cast<char>(c);
  }
  return Cp437ToUtf8Stream(kept);
}

std::string FoldedAt80(const std::string& cp437) {
  constexpr int kColumns = 80;
  std::string out;
  int column = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const char c = cp437[i];
    if (c == '\r' || c == '\n') {
      column = 0;
    } else if (static_cast<unsigned char>(c) >= 32 && c != 127 && column == kColumns) {
      // The break waits for an 81st printable byte, so 80 bytes followed by their own CR LF gain
      // no empty row.
      out += "\r\n";
      column = 1;
    } else if (static_cast<unsigned char>(c) >= 32 && c != 127) {
      ++column;
    }
    out += c;
  }
  return out;
}

std::string ScreenAsTerminalText(const ScreenCells& cells) {
  int last_row = 0;
  for (std::size_t row = 0; row < cells.size(); ++row)
    if (LastVisible(cells[row]) > 0) last_row = static_cast<int>(row) + 1;
  std::string out;
  for (int row = 0; row < last_row; ++row) {
    const std::vector<ConsoleCellValue>& cellsOfRow = cells[static_cast<std::size_t>(row)];
    // No attribute equals -1, so each row sets its colour anew after the reset that ended the row
    // before.
    int attr = -1;
    const int end = LastVisible(cellsOfRow);
    for (int col = 0; col < end; ++col) {
      const ConsoleCellValue cell = cellsOfRow[static_cast<std::size_t>(col)];
      if (cell.attr != attr) out += ViewAttrCode(cell.attr);
      attr = cell.attr;
      AppendUtf8(out, Cp437Glyph(cell.ch));
    }
    out += "\x1b[0m\n";
  }
  return out;
}
