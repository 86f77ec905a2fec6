// The locale-independent ASCII helpers.
#include <gtest/gtest.h>

#include "common/text/ascii_text.h"

namespace zk {
namespace {

TEST(AsciiText, LowerTrimAndReplace) {
  EXPECT_EQ(ascii_lower("HTTPS://Pos.Example/ÄB"), "https://pos.example/Äb");  // other bytes stay as they are
  EXPECT_EQ(ascii_lower(""), "");

  struct Trim {
    std::string_view text;
    std::string_view trimmed;
  };
  // Text made only of white space trims to nothing, and so does empty text.
  for (const auto& c : {Trim{"  a b \r\n", "a b"}, Trim{"\t\n", ""}, Trim{"", ""}, Trim{"\xC2\xA0x", "\xC2\xA0x"},
                        Trim{"\v\fx\f\v", "x"}}) {
    EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
    EXPECT_EQ(trim_copy(c.text), c.trimmed) << c.text;
  }
  // Header values drop only their optional white space.
  EXPECT_EQ(trim(" \tchunked\t ", " \t"), "chunked");
  // Only space and tab are given here, so the line feed stops the trimming at the first byte.
  EXPECT_EQ(trim("\nchunked", " \t"), "\nchunked");

  struct Replace {
    std::string text;
    std::string_view what;
    std::string_view with;
    std::string result;
  };
  // Copied by value because replace_all edits the text in place. The second case ends only because
  // the search resumes behind the inserted text, which contains the pattern again.
  for (auto c : {Replace{"@A@-@A@", "@A@", "x", "x-x"}, Replace{"@A@", "@A@", "@A@@A@", "@A@@A@"},
                 Replace{"aaa", "a", "", ""}, Replace{"none", "@A@", "x", "none"}}) {
    replace_all(c.text, c.what, c.with);
    EXPECT_EQ(c.text, c.result);
  }
}

}  // namespace
}  // namespace zk
