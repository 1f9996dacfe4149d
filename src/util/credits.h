// The texts that name the program and its makers.
#pragma once

// The spelled-out name and the version, as the opening screen and the
// message files write them.
inline constexpr const char* kProductTitle = "Crierwall";
inline constexpr const char* kProductVersion = "v1.02";

// The credit line: on the opening screen, under every menu, on the farewell
// screens, in the log header and in the message files. Its two parts are the
// two credit fields of the ANSI message.
inline constexpr const char* kCreditPart1 = "Written by the OYEZ Developers";
inline constexpr const char* kCreditPart2 = "(C) 2026";
inline constexpr const char* kCreditLine = "Written by the OYEZ Developers, (C) 2026";
// The plain title's second credit line.
inline constexpr const char* kCreditSecond = "Free Software";
