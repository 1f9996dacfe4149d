// A message's ANSI screen as a caller's terminal shows it: the bytes drawn
// by the door's own renderer into a console model of its own, and the cells
// read back. The one place where the sysop's tool meets the renderer.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

// kScreenRows rows of kScreenCols cells each.
using ScreenCells = std::vector<std::vector<ConsoleCellValue>>;

ScreenCells RenderAnsiScreen(const std::string& bytes);
