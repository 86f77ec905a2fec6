// Pure rules: pricing, printed counts, staff logins, coupon codes, versions and file names.
#include <gtest/gtest.h>

#include "service/auth/client_group.h"
#include "service/core/rules.h"

namespace zk::service {
namespace {

// Runs the rule functions on literal inputs and compares the results with expected values, without
// a database or server. Most groups of rules are tables of cases walked by a loop, with the input
// printed on failure. Several pin down what happens at the edges: empty input, values out of
// range, and text with nothing usable in it.
TEST(Pricing, DiscountThenGstOnTheDiscountedAmount) {
  struct Case {
    std::vector<PricedLine> lines;
    double discount_percent, gst, subtotal, discount, tax, total;
  };
  // In the fourth case 99.5 x 3 + 0.25 x 4 = 299.50, 18% of that is 53.91, and the total is
  // 353.41.
  const std::vector<Case> cases = {
      {{{100, 2}}, 10, 5, 200, 20, 9, 189},
      {{{100, 2}}, 0, 5, 200, 0, 10, 210},
      {{{100, 2}}, 0, 0, 200, 0, 0, 200},
      {{{99.5, 3}, {0.25, 4}}, 0, 18, 299.5, 0, 53.91, 353.41},
      {{}, 10, 5, 0, 0, 0, 0},
      {{{100, 1}}, 100, 5, 100, 100, 0, 0},
      // a discount is held between 0 and the subtotal: it never raises the tax nor takes the bill below zero
      {{{100, 1}}, 150, 5, 100, 100, 0, 0},
      {{{100, 1}}, -10, 5, 100, 0, 5, 105},
  };
  for (const auto& c : cases) {
    auto t = price_order(c.lines, c.discount_percent, c.gst);
    EXPECT_DOUBLE_EQ(t.subtotal, c.subtotal);
    EXPECT_DOUBLE_EQ(t.discount, c.discount);
    // Tax and total pass through percentages that binary fractions cannot hold exactly, hence a
    // small absolute tolerance.
    EXPECT_NEAR(t.tax, c.tax, 1e-12);
    EXPECT_NEAR(t.total, c.total, 1e-12);
  }
}

TEST(Pricing, ConfiguredZeroRateStaysZeroAndOnlyAnUnsetRateIsFive) {
  // An absent rate and a stored zero must stay distinct: treating 0.0 as unset would charge 5%
  // where none is due.
  EXPECT_EQ(effective_gst_rate(std::nullopt), 5.0);
  EXPECT_EQ(effective_gst_rate(0.0), 0.0);
  EXPECT_EQ(effective_gst_rate(12.0), 12.0);
}

TEST(KitchenCounts, KeptLinesKeepTheirPrintedCountCappedAtTheNewQuantity) {
  // The result is the smaller of the printed count and the new quantity, and a negative printed
  // count is taken as 0.
  EXPECT_EQ(kept_printed_quantity(3, 2), 2);
  EXPECT_EQ(kept_printed_quantity(3, 5), 3);
  EXPECT_EQ(kept_printed_quantity(0, 5), 0);
  EXPECT_EQ(kept_printed_quantity(-1, 5), 0);
}

TEST(StaffLogin, DerivedFromPrefixAndRestaurantName) {
  struct Case {
    std::string prefix, restaurant, expected;
  };
  const std::vector<Case> cases = {
      {"cashier", "Spice Hub", "cashier.spicehub@staff.zaykora.local"},
      {"  Ravi@gmail.com ", "Spice Hub #2", "ravi.spicehub2@staff.zaykora.local"},
      {"A.B", "Café Délice", "a.b.cafdlice@staff.zaykora.local"},
      {"x", "!!!", "x.@staff.zaykora.local"},
      {"@only", "Spice Hub", ""},
      {"   ", "Spice Hub", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(derive_staff_email(c.prefix, c.restaurant, "staff.zaykora.local"), c.expected) << c.prefix;
}

TEST(StaffLogin, ShortCodesStartFromTheNamesLetters) {
  EXPECT_EQ(short_code_base("Spice Hub N"), "spicehubn");
  EXPECT_EQ(short_code_base("SPICE-HUB-N"), "spicehubn");
  // A name without ASCII letters or digits would leave an empty code, so a fixed word stands in.
  EXPECT_EQ(short_code_base("मसाला घर"), "venue");
  EXPECT_EQ(short_code_base("The Grand Old Dakshin Bhavan Restaurant"), "thegrandolddakshinbhavan");  // 24 at most
  // A short code passes through the name cleaning unchanged, so it can take the restaurant name's
  // place.
  EXPECT_EQ(derive_staff_email("Cashier", "spicehubn2", "staff.zaykora.local"),
            "cashier.spicehubn2@staff.zaykora.local");
}

TEST(ClientGroups, IPv6ByItsSlash64AndIPv4ByAddress) {
  struct Case {
    std::string address, group;
  };
  // A /64 is the first four groups of sixteen bits, so addresses differing only in the last four
  // share one group. An IPv4 address mapped into IPv6 is grouped as plain IPv4, and text that is
  // no address stands as its own group.
  const std::vector<Case> cases = {
      {"203.0.113.7", "203.0.113.7"},
      {"2001:db8:1:2:a:b:c:d", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:DB8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::ffff:198.51.100.7", "198.51.100.7"},
      {"::1", "::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(client_group(c.address), c.group) << c.address;
}

TEST(Normalising, CouponCodesAndEmails) {
  EXPECT_EQ(normalize_coupon_code("  festive30 "), "FESTIVE30");
  EXPECT_EQ(normalize_email(" Owner@Spice.Test "), "owner@spice.test");
}

TEST(ReleaseFiles, NamesVersionsAndSizes) {
  struct Case {
    std::string sent, stored;
  };
  // The part after the last slash or backslash is kept, leading dots go, and other unsuitable
  // characters each become an underscore. If nothing remains, the name is upload.bin.
  for (const auto& c : std::vector<Case>{{"Zaykora_0.2.9003.msi.zip", "Zaykora_0.2.9003.msi.zip"},
                                         {"../../etc/passwd", "passwd"},
                                         {"C:\\temp\\setup.exe", "setup.exe"},
                                         {"..", "upload.bin"},
                                         {"", "upload.bin"},
                                         {"my file (1).exe", "my_file__1_.exe"},
                                         {".env", "env"}})
    EXPECT_EQ(sanitize_file_name(c.sent), c.stored) << c.sent;
  EXPECT_EQ(version_from_file_name("Zaykora_0.2.9003.msi.zip"), "0.2.9003");
  EXPECT_EQ(version_from_file_name("setup-1.10.2-x64.exe"), "1.10.2");
  EXPECT_EQ(version_from_file_name("zaykora.exe"), "");
  // Two numeric parts are not enough for a version; the matches above have three.
  EXPECT_EQ(version_from_file_name("build2024.1.zip"), "");
  EXPECT_EQ(format_size(58.4 * 1024 * 1024), "58.4 MB");
  EXPECT_EQ(format_size(512), "512 B");
  // Units step by 1024: 1536 / 1024 = 1.5.
  EXPECT_EQ(format_size(1536), "1.5 KB");
}

TEST(Ids, ClientIdsAreShortSafeTokens) {
  EXPECT_TRUE(is_valid_id("7d3c1e9a-4b2f-4c8e-9a1d-2f6b8c0e5a71"));
  EXPECT_TRUE(is_valid_id("spice-hub-demo"));
  for (const char* bad : {"", "a/b", "a b", "../x", "x'; DROP TABLE orders; --"}) EXPECT_FALSE(is_valid_id(bad)) << bad;
  // 65 characters is already too long.
  EXPECT_FALSE(is_valid_id(std::string(65, 'a')));
}

}  // namespace
}  // namespace zk::service
