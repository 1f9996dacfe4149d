/* The floor a door's echo is measured against: the least a program can do
 * to echo a caller's keys, a blocking read and a write of what it read.
 *   echo_floor              the caller on standard input and output
 *   echo_floor tcp PORT     a TCP connection to 127.0.0.1:PORT
 *   echo_floor dev PATH     a terminal device, put into raw mode
 * With --wait first, it polls first, as a door with more than the line to
 * watch (its signals, a keyboard, a clock) must: a wait on the line and a
 * second descriptor with a one-second timeout, then a read that does not
 * block, then the write.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

static int Connect(int port) {
  struct sockaddr_in to;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  memset(&to, 0, sizeof to);
  to.sin_family = AF_INET;
  to.sin_port = htons((unsigned short)port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, (struct sockaddr*)&to, sizeof to) != 0) exit(1);
  return fd;
}

static int OpenRaw(const char* path) {
  struct termios t;
  int fd = open(path, O_RDWR | O_NOCTTY);
  if (fd < 0 || tcgetattr(fd, &t) != 0) exit(1);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

/* Blocks until the line has bytes (the other descriptor never does). */
static void Wait(int line, int other) {
  struct pollfd fds[2];
  do {
    fds[0].fd = line;
    fds[0].events = POLLIN;
    fds[1].fd = other;
    fds[1].events = POLLIN;
    fds[0].revents = fds[1].revents = 0;
  } while (poll(fds, 2, 1000) <= 0);
}

int main(int argc, char** argv) {
  int in = 0, out = 1, waits = 0, other[2] = {-1, -1};
  char buffer[4096];
  if (argc > 1 && strcmp(argv[1], "--wait") == 0) {
    waits = 1;
    ++argv;
    --argc;
    if (pipe(other) != 0) return 1;
  }
  if (argc > 2 && strcmp(argv[1], "tcp") == 0) in = out = Connect(atoi(argv[2]));
  if (argc > 2 && strcmp(argv[1], "dev") == 0) in = out = OpenRaw(argv[2]);
  if (waits) fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
  for (;;) {
    ssize_t n, done = 0;
    if (waits) Wait(in, other[0]);
    n = read(in, buffer, sizeof buffer);
    if (n <= 0) return 0;
    while (done < n) {
      ssize_t w = write(out, buffer + done, (size_t)(n - done));
      if (w <= 0) return 0;
      done += w;
    }
  }
}
