#include "sysop/message_screen.h"

#include "door/display/ansi_renderer.h"
#include "door/info/door_info.h"
#include "door/link/door_init.h"

ScreenCells RenderAnsiScreen(const std::string& bytes) {
  DoorInit();
  ConsoleReset();
  DrawLocally(kModeAnsi, bytes.data(), bytes.size(), 0);
  ScreenCells cells(kScreenRows, std::vector<ConsoleCellValue>(kScreenCols));
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) cells[row - 1][col - 1] = ConsoleCell(col, row);
  return cells;
}
