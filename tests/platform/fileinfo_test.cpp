#include "platform/fileinfo.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/fifo.h"
#include "tests/support/tempdir.h"

namespace {

using plat::FileKind;

// A socket bound to a name in the folder (closed again; the name stays).
void MakeSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

TEST(FileInfo, KindsOfFilesFoundWithoutOpeningThem) {
  TempDir dir;
  dir.Write("log.txt", "20000\r\n");
  ASSERT_TRUE(MakeFifo(dir.File("fifo")));
  std::filesystem::create_symlink(dir.File("fifo"), dir.File("link-to-fifo"));
  std::filesystem::create_symlink(dir.File("gone"), dir.File("dangling"));
  MakeSocket(dir.File("sock"));
  struct Case {
    std::string name;
    FileKind kind;
  } cases[] = {
      {dir.File("log.txt"), FileKind::Regular},
      {dir.path.string(), FileKind::Directory},
      {dir.File("fifo"), FileKind::Fifo},
      {dir.File("link-to-fifo"), FileKind::Fifo},
      {"/dev/null", FileKind::Device},
      {dir.File("sock"), FileKind::Other},
      {dir.File("missing"), FileKind::Missing},
      {dir.File("dangling"), FileKind::Missing},
      {dir.File("log.txt/x"), FileKind::Missing},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::KindOfFile(c.name), c.kind) << c.name;
}

}  // namespace
