// Data segments a TCP socket has received, from the kernel's own count (its
// header cannot share a file with the C library's TCP header).
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

long TcpDataSegmentsIn(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return -1;
  return static_cast<long>(info.tcpi_data_segs_in);
}
