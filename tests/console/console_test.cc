// Console models are independent: one of a program's own draws as the
// sysop's does and leaves the sysop's alone.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Console, AModelOfItsOwnDrawsWrapsAndScrollsWithoutTouchingTheSysopsConsole) {
  Console sysop;
  sysop.WriteBytes("door", 4);
  Console own;
  own.SetWindow(1, 1, 10, 2);
  own.SetAttr(0x1E);
  own.WriteBytes("0123456789abc\r\nxyz", 18);  // wraps after ten, then scrolls the window
  EXPECT_EQ(own.RowBytes(1).substr(0, 10), "abc       ");
  EXPECT_EQ(own.RowBytes(2).substr(0, 10), "xyz       ");
  EXPECT_EQ(own.Cell(1, 2).attr, 0x1E);
  EXPECT_EQ(own.WhereX(), 4);
  EXPECT_EQ(own.WhereY(), 2);
  EXPECT_EQ(sysop.RowBytes(1).substr(0, 4), "door");
  EXPECT_EQ(sysop.RowBytes(2), std::string(kScreenCols, ' '));
  own.Reset();
  EXPECT_EQ(own.RowBytes(1), std::string(kScreenCols, ' '));
  EXPECT_EQ(sysop.RowBytes(1).substr(0, 4), "door");
}

}  // namespace
