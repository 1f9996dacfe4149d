// Asking the caller's terminal whether it speaks ANSI.
#pragma once

bool DetectAnsi();
