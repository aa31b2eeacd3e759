#include "tools/adserver/LoopbackAcceptor.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/servers/LoopbackSockets.h"

namespace {

// Reads one byte, waiting at most 10 s; -1 once the peer has gone or the
// wait ran out.
int readByte(int fd) {
  pollfd readable{fd, POLLIN, 0};
  if (::poll(&readable, 1, 10000) <= 0) return -1;
  unsigned char byte;
  return ::recv(fd, &byte, 1, 0) == 1 ? byte : -1;
}

long virtualMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  }
  return -1;
}

}  // namespace

TEST(LoopbackAcceptor, EachConnectionGetsAWorkerAndANumberAndStoppingReleasesTheOpenOnes) {
  LoopbackAcceptor acceptor([](int connection, int number) {
    unsigned char byte = static_cast<unsigned char>(number);
    LoopbackSockets::sendAll(connection, &byte, 1);
    readByte(connection);  // held open until the client or the stop ends it
  });
  int clients[3];
  std::set<int> numbers;
  for (int& client : clients) {
    client = LoopbackSockets::connectTo(acceptor.port());
    ASSERT_GE(client, 0);
    numbers.insert(readByte(client));
  }
  EXPECT_EQ(numbers, (std::set<int>{1, 2, 3})) << "each connection is served at once, with its own number";
  EXPECT_EQ(acceptor.connectionsAccepted(), 3);

  auto started = std::chrono::steady_clock::now();
  acceptor.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
      << "stopping releases the workers still reading instead of waiting them out";
  for (int client : clients) {
    EXPECT_EQ(readByte(client), -1) << "a connection still open at the stop is closed";
    ::close(client);
  }
}

// The run command's ad server accepts connections for as long as the
// application runs; the threads of connections that have ended must not
// pile up, since each keeps its stack until it is joined.
TEST(LoopbackAcceptor, ConnectionsThatHaveEndedDoNotKeepTheirThreadsStacks) {
  pthread_attr_t defaults;
  ASSERT_EQ(pthread_getattr_default_np(&defaults), 0);
  std::size_t stackBytes = 0;
  pthread_attr_getstacksize(&defaults, &stackBytes);
  pthread_attr_destroy(&defaults);

  LoopbackAcceptor acceptor([](int connection, int) {
    unsigned char byte = 1;
    LoopbackSockets::sendAll(connection, &byte, 1);
  });
  constexpr int kConnections = 200;
  long before = virtualMemoryKiB();
  for (int i = 0; i < kConnections; ++i) {
    int client = LoopbackSockets::connectTo(acceptor.port());
    ASSERT_GE(client, 0);
    ASSERT_EQ(readByte(client), 1);
    ASSERT_EQ(readByte(client), -1) << "the acceptor closes the connection once it is served";
    ::close(client);
  }
  long grownKiB = virtualMemoryKiB() - before;
  EXPECT_LT(grownKiB * 1024L, static_cast<long>(stackBytes) * kConnections / 4)
      << "grew by " << grownKiB << " KiB over " << kConnections << " connections";
}
