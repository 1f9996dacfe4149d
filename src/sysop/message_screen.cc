#include "sysop/message_screen.h"

#include "door/display/ansi_renderer.h"
#include "door/info/screen_state.h"

// A console and a terminal state of its own, as a caller's terminal starts.
ScreenCells RenderAnsiScreen(const std::string& bytes) {
  Console console;
  ScreenState screen;
  LocalRenderer(console, screen).DrawAnsi(bytes.data(), bytes.size());
  ScreenCells cells(kScreenRows, std::vector<ConsoleCellValue>(kScreenCols));
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) cells[row - 1][col - 1] = console.Cell(col, row);
  return cells;
}
