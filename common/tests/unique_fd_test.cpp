// The file descriptor owner (POSIX).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/io/unique_fd.h"

namespace zk {
namespace {

TEST(UniqueFd, ClosesOnceOnEveryPath) {
  int raw = -1;
  {
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    raw = fd.get();
    UniqueFd moved = std::move(fd);
    EXPECT_FALSE(fd);
    EXPECT_EQ(moved.get(), raw);
  }
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);  // closed when its owner left the scope
  EXPECT_EQ(errno, EBADF);

  UniqueFd closed(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(closed.close());
  EXPECT_FALSE(closed);
  EXPECT_FALSE(closed.close());  // a second close is no error and closes nothing
}

}  // namespace
}  // namespace zk
