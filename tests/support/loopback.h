// TCP on 127.0.0.1 for the tests' callers and BBS ends.
#pragma once

int ListenOnLoopback(int* port);  // a listener on a port the kernel chose; -1 on failure
int FreeLoopbackPort();           // a port nothing listens on (just now)
int ConnectLoopback(int port);    // -1 when refused
