/*
 * Exercises the local socket through which one process hands frames to another. Server and client
 * live in the same thread here: the client posts, PollFor lets the server take frames in, and the
 * handler set up by the fixture records them and decides on an answer. Two tests bypass the client
 * and use raw sockets to produce states it would not create.
 */
#include "platform/HandoffSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/TempDir.h"

using namespace platform;
using testing_support::TempDir;

namespace {

class HandoffSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listen(path, [this](const HandoffFrame& f, int) -> std::optional<uint32_t> {
      // Every frame is recorded, but only codes that are answered at once return a value. An empty
      // optional means that no answer goes back for this frame.
      received.push_back(f);
      if (HandoffAnswersAtOnce(f.code)) return 42u;
      return std::nullopt;
    }));
  }
  // Polls until the server has seen `count` frames.
  void PollFor(size_t count) {
    // Gives up after 500 rounds of about a millisecond without reporting it, so callers must check
    // the number of frames themselves.
    for (int i = 0; i < 500 && received.size() < count; ++i) {
      server.Poll();
      usleep(1000);
    }
  }

  TempDir dir;
  // Has to stay below dir, because members are initialised in the order of declaration and this
  // one uses dir.
  std::string path = dir / "QuilletTransferWndClass";
  HandoffServer server;
  std::vector<HandoffFrame> received;
};

TEST_F(HandoffSocketTest, SocketIsPrivateToTheUser) {
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HandoffSocketTest, FramesArriveWithTheirTextsAndAnswers) {
  HandoffClient client;
  ASSERT_TRUE(client.Connect(path));
  // Any byte but "/" and NUL may be part of a name: line feeds, blanks at
  // either end, control characters.
  const std::vector<std::string> files = {"/a b.txt", "/x\n/victim.txt", "/trail.txt ", "/\t\x1b\r.txt"};
  // Both frames are sent before the server is polled for the first time. Post therefore must not
  // wait for an answer, as nothing in this thread could produce one.
  ASSERT_TRUE(client.Post({kFileList, 0, 0, EncodeFileList(files)}));
  ASSERT_TRUE(client.Post({kMediaChange, 1, 1, "/media/u/CD"}));
  PollFor(2);
  ASSERT_EQ(received.size(), 2u);
  // A list simply joined by line feeds would come back with "/x" and "/victim.txt" as two files.
  EXPECT_EQ(DecodeFileList(received[0].payload), files);
  EXPECT_EQ(received[1].payload, "/media/u/CD") << "the terminating NUL is not part of the text";
  EXPECT_EQ(received[1].code, kMediaChange);
  EXPECT_EQ(received[1].wparam, 1u);
  EXPECT_EQ(client.ReadAnswer(), 42u) << "the file list is answered, the media change is not";
}

TEST_F(HandoffSocketTest, OversizedFrameDropsTheConnection) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The header is four 32-bit numbers, the last being the payload length, here one byte above the
  // limit. No payload follows, so the server has to decide on the header alone.
  uint32_t header[4] = {kFileList, 0, 0, kMaxHandoffPayload + 1};
  ASSERT_EQ(write(fd, header, sizeof header), static_cast<ssize_t>(sizeof header));
  // There is no frame to wait for, so a fixed number of polls gives the server time to accept,
  // read and drop the connection.
  for (int i = 0; i < 50; ++i) {
    server.Poll();
    usleep(1000);
  }
  EXPECT_TRUE(received.empty());
  char c;
  // A result of 0 means the other end has closed. On a connection still open this read would
  // block.
  EXPECT_EQ(read(fd, &c, 1), 0) << "the server closed the connection";
  close(fd);
}

TEST_F(HandoffSocketTest, AStaleSocketFileIsReplacedButOtherFilesAreNot) {
  server.Close();
  // A socket file of a crashed run stays behind; the next run takes over.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  // Bind creates the socket file, and closing the descriptor does not remove it. It also fails if
  // the path exists, which is why the fixture's server had to be closed first.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  HandoffServer again;
  EXPECT_TRUE(again.Listen(path, nullptr));
  again.Close();
  std::string plain = dir.Write("plain-file", "keep me");
  HandoffServer refused;
  EXPECT_FALSE(refused.Listen(plain, nullptr));
  EXPECT_EQ(TempDir::Read(plain), "keep me");
}

TEST(HandoffClientTest, NobodyListening) {
  TempDir dir;
  HandoffClient client;
  EXPECT_FALSE(client.Connect(dir / "none"));
  EXPECT_FALSE(client.Send({kLastResult, 0, 0, {}}).has_value());
}

}  // namespace
