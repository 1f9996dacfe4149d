// A console model of one's own: it draws as the sysop's console does and
// leaves the sysop's console alone.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Console, AModelOfItsOwnDrawsWrapsAndScrollsWithoutTouchingTheSysopsConsole) {
  ConsoleReset();
  ConsoleWrite("door");
  Console own;
  own.SetWindow(1, 1, 10, 2);
  own.SetAttr(0x1E);
  own.WriteBytes("0123456789abc\r\nxyz", 18);  // wraps after ten, then scrolls the window
  EXPECT_EQ(own.RowBytes(1).substr(0, 10), "abc       ");
  EXPECT_EQ(own.RowBytes(2).substr(0, 10), "xyz       ");
  EXPECT_EQ(own.Cell(1, 2).attr, 0x1E);
  EXPECT_EQ(own.WhereX(), 4);
  EXPECT_EQ(own.WhereY(), 2);
  EXPECT_EQ(ConsoleRowBytes(1).substr(0, 4), "door");
  EXPECT_EQ(ConsoleRowBytes(2), std::string(kScreenCols, ' '));
  own.Reset();
  EXPECT_EQ(own.RowBytes(1), std::string(kScreenCols, ' '));
  EXPECT_EQ(ConsoleRowBytes(1).substr(0, 4), "door");
}

}  // namespace
