// The locale-independent ASCII helpers and the file descriptor owner.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/io/unique_fd.h"
#include "host/text/ascii_text.h"

namespace zk {
namespace {

TEST(AsciiText, LowerTrimAndReplace) {
  EXPECT_EQ(ascii_lower("HTTPS://Pos.Example/ÄB"), "https://pos.example/Äb");  // other bytes stay as they are
  EXPECT_EQ(ascii_lower(""), "");

  struct Trim {
    std::string_view text;
    std::string_view trimmed;
  };
  for (const auto& c : {Trim{"  a b \r\n", "a b"}, Trim{"\t\n", ""}, Trim{"", ""}, Trim{"\xC2\xA0x", "\xC2\xA0x"}}) {
    EXPECT_EQ(trim_ascii_white_space(c.text), c.trimmed) << c.text;
  }

  struct Replace {
    std::string text;
    std::string_view what;
    std::string_view with;
    std::string result;
  };
  for (auto c : {Replace{"@A@-@A@", "@A@", "x", "x-x"}, Replace{"@A@", "@A@", "@A@@A@", "@A@@A@"},
                 Replace{"aaa", "a", "", ""}, Replace{"none", "@A@", "x", "none"}}) {
    replace_all(c.text, c.what, c.with);
    EXPECT_EQ(c.text, c.result);
  }
}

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
