// Sign-in, tokens, the login throttle, and sessions ending on password change and account deletion.
#include <set>

#include "service/storage/database.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

// Exercises the account endpoints over HTTP and, where a state can't be reached by requests alone,
// through a second handle on the service's own database. Clients come in three kinds: anon()
// without a token, super() as super-administrator, and the admin and staff clients that make_venue
// hands out. The tests share the fixture's service, so those that change passwords, sessions or
// failure counts make a venue of their own and leave the shared super-administrator account as it
// was. Within a test the requests depend on their order, because a password set or a session ended
// by one step decides what the next should get.
struct AuthTag {
  static std::vector<std::string> args() { return {}; }
};
using Auth = SharedServiceTest<AuthTag>;

TEST_F(Auth, LoginAnswersUserAndTokenWithoutSecrets) {
  auto r = anon().post("/auth/login", {{"email", kSuperEmail}, {"password", kSuperPassword}});
  // Stops the test here, because the lines below read fields of a user object that a failed
  // sign-in would not carry.
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body["user"]["email"], kSuperEmail);
  EXPECT_EQ(r.body["user"]["role"], "SUPER_ADMIN");
  EXPECT_FALSE(r.body["user"].contains("restaurantId"));
  EXPECT_FALSE(r.body["user"].contains("password"));
  EXPECT_FALSE(r.body["user"].contains("passwordHash"));
  // 32 bytes fill 42 six-bit characters and leave 4 bits for one more, which makes 43 without
  // padding; a padded token would have 44.
  EXPECT_EQ(r.body["access_token"].get<std::string>().size(), 43u);  // 256 bits, base64url
  // Searches the raw text rather than one field, so a hash that slipped out under another key
  // would be found too. Encoded Argon2 hashes carry the algorithm's name.
  EXPECT_EQ(r.raw.find("argon2"), std::string::npos);
}

// A caller must not learn from the answer whether an address has an account. A wrong password, an
// unknown address, a missing or numeric password and an empty object all have to give the same 401
// and the same message.
TEST_F(Auth, EveryFailureReadsTheSame) {
  auto v = make_venue(super(), "Login Dhaba");
  struct Case {
    json body;
  };
  const std::vector<json> cases = {
      {{"email", v.admin_email}, {"password", "wrong-pass"}},
      {{"email", "nobody@nowhere.test"}, {"password", "owner-pass"}},
      {{"email", v.admin_email}},
      {{"email", v.admin_email}, {"password", 12345678}},
      json::object(),
  };
  for (const auto& body : cases) {
    auto r = anon().post("/auth/login", body);
    // A 400 gets a failure text of its own, since validating the fields first is the likely way to
    // break this rule. The continue avoids reporting the same case twice more.
    if (r.status == 400) {
      ADD_FAILURE() << "400 reveals which field was wrong: " << body.dump();
      continue;
    }
    EXPECT_EQ(r.status, 401) << body.dump();
    EXPECT_EQ(r.body["message"], "Invalid email or password") << body.dump();
  }
  // E-mail look-up ignores case and surrounding blanks; the password is exact.
  EXPECT_EQ(anon().post("/auth/login", {{"email", "  OWNER@loginDHABA.test "}, {"password", "owner-pass"}}).status,
            200);
  // With the three cases above, this is at most the fourth failure for this address, well below
  // the ten that would turn the answer into 429.
  EXPECT_EQ(anon().post("/auth/login", {{"email", v.admin_email}, {"password", "OWNER-PASS"}}).status, 401);
}

TEST_F(Auth, TenFailuresWithinTheWindowStopThatAddressForThatAccount) {
  // (Other addresses keep signing in: see the hostile-traffic suite, which sends from several.)
  auto v = make_venue(super(), "Throttle Inn");
  // Each of the ten failures must still read 401; the block shows from the eleventh attempt on.
  // The venue is new, so its count starts at zero whatever other tests have done.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(anon().post("/auth/login", {{"email", v.admin_email}, {"password", "bad-" + std::to_string(i)}}).status,
              401);
  // Sends the right password on purpose: a 429 here can come from the throttle alone, not from the
  // credentials.
  auto locked = anon().post("/auth/login", {{"email", v.admin_email}, {"password", "owner-pass"}});
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body["statusCode"], 429);
  // Other accounts are untouched.
  EXPECT_EQ(anon().post("/auth/login", {{"email", v.staff_email}, {"password", "staff-pass"}}).status, 200);
  // When the window has passed the account opens again.
  auto db = db::Database::open(service().db_url());
  // Moves the recorded start of the window into the past instead of waiting for it to run out.
  // There is no WHERE, so rows left by other accounts are shifted as well.
  db->conn().execute("UPDATE login_throttle SET window_start = window_start - 900001");
  EXPECT_EQ(anon().post("/auth/login", {{"email", v.admin_email}, {"password", "owner-pass"}}).status, 200);
}

TEST_F(Auth, MissingInvalidAndExpiredTokensGet401) {
  auto v = make_venue(super(), "Token Corner");
  const std::string path = "/tables?restaurantId=" + v.id;
  // Shows first that the token and path work, so that each 401 below is down to the token and not
  // to the request.
  EXPECT_EQ(v.admin.get(path).status, 200);
  EXPECT_EQ(anon().get(path).status, 401);
  EXPECT_EQ(anon().with_token("not-a-token").get(path).status, 401);
  // The token is valid but sent under the Basic scheme, so the scheme has to be checked as well as
  // the value. raw() takes the whole path, hence the "/api" that get() is not given.
  EXPECT_EQ(anon().raw("GET", "/api" + path, "", {{"Authorization", "Basic " + v.admin.token()}}).status, 401);
  auto db = db::Database::open(service().db_url());
  // Ages all sessions of the admin, found through the e-mail address. The staff session is
  // untouched, which leaves its token valid for the look-up below.
  db->conn().execute("UPDATE sessions SET expires_at = 1 WHERE user_id IN (SELECT id FROM users WHERE email = $1)",
                     {db::v(v.admin_email)});
  EXPECT_EQ(v.admin.get(path).status, 401);
  // Tokens are stored only as hashes.
  auto rows = db->conn().query("SELECT COUNT(*) FROM sessions WHERE token_hash = $1", {db::v(v.staff.token())});
  // Looks for the token exactly as the client holds it. If it were stored unhashed in this column,
  // the count would be 1.
  EXPECT_EQ(rows[0].i64(0), 0);
}

// Signing in twice as the same user gives two independent sessions. Logging out must end the one
// whose token made the request, not all sessions of the user.
TEST_F(Auth, LogoutEndsOnlyThatSession) {
  auto first = sign_in(service().port(), kSuperEmail, kSuperPassword);
  auto second = sign_in(service().port(), kSuperEmail, kSuperPassword);
  EXPECT_EQ(first.post("/auth/logout").status, 204);
  EXPECT_EQ(first.get("/auth/me").status, 401);
  EXPECT_EQ(second.get("/auth/me").status, 200);
}

TEST_F(Auth, OpenEndpointsNeedNoToken) {
  EXPECT_EQ(anon().get("/health").status, 200);
  EXPECT_EQ(anon().get("/system-settings").status, 200);
  // 204 has no body and is still a success, so an endpoint with nothing to return is told apart
  // here from one that asks for a token.
  EXPECT_EQ(anon().get("/updater/check/windows-x86_64/0.0.0").status, 204);
}

TEST_F(Auth, PasswordChangeEndsOtherSessionsAndDeletionEndsAll) {
  auto v = make_venue(super(), "Session Sweets");
  // A second session for the same account, opened before the password changes, so there is another
  // one to end.
  auto second_admin = sign_in(service().port(), v.admin_email, "owner-pass");
  auto me = v.admin.get("/auth/me");
  // The id read from this answer goes into the path of the password change, so there is no point
  // in going on without it.
  ASSERT_EQ(me.status, 200);
  const std::string admin_id = me.body["id"];
  // Own change: the caller's session stays, the other one ends.
  ASSERT_EQ(v.admin
                .patch("/users/" + admin_id + "/password",
                       {{"password", "new-owner-pass"}, {"currentPassword", "owner-pass"}})
                .status,
            200);
  // Uses the token from before the change: the caller need not sign in again.
  EXPECT_EQ(v.admin.get("/auth/me").status, 200);
  EXPECT_EQ(second_admin.get("/auth/me").status, 401);
  // The old password must stop working along with the old sessions; otherwise whoever knew it
  // could simply sign in again.
  EXPECT_EQ(anon().post("/auth/login", {{"email", v.admin_email}, {"password", "owner-pass"}}).status, 401);
  EXPECT_EQ(anon().post("/auth/login", {{"email", v.admin_email}, {"password", "new-owner-pass"}}).status, 200);
  // An administrator resets a staff password: every staff session ends.
  auto staff_id = v.staff.get("/auth/me").body["id"].get<std::string>();
  // No currentPassword is sent, since the admin is changing someone else's password.
  ASSERT_EQ(v.admin.patch("/users/" + staff_id + "/password", {{"password", "reset-staff"}}).status, 200);
  EXPECT_EQ(v.staff.get("/auth/me").status, 401);
  // Opens a live session with the reset password, because the previous one has just ended and the
  // deletion needs one to end.
  auto staff = sign_in(service().port(), v.staff_email, "reset-staff");
  ASSERT_EQ(v.admin.del("/users/" + staff_id).status, 204);
  EXPECT_EQ(staff.get("/auth/me").status, 401);
  // The password is right but the account is gone, and the answer is the same 401 that a wrong
  // password gets.
  EXPECT_EQ(anon().post("/auth/login", {{"email", v.staff_email}, {"password", "reset-staff"}}).status, 401);
}

// Runs the rules for who may set whose password as a table of requests. The rows run in order and
// build on each other: an accepted row changes the password that later rows must give as the
// current one.
TEST_F(Auth, PasswordRules) {
  auto v = make_venue(super(), "Rules Rasoi");
  auto admin_id = v.admin.get("/auth/me").body["id"].get<std::string>();
  auto staff_id = v.staff.get("/auth/me").body["id"].get<std::string>();
  auto other = make_venue(super(), "Other Rasoi");
  auto other_staff = other.staff.get("/auth/me").body["id"].get<std::string>();
  struct Case {
    // Points at clients owned by the venues above and by the fixture, which must outlive the
    // table.
    const Api* who;
    std::string user_id, password;
    std::optional<std::string> current;  // currentPassword, when sent
    int status;
  };
  // Length counts characters: "ééé" is 6 bytes but 3 characters and is refused, while six "₹" are
  // 18 bytes and pass. After the staff member's own change the password is "staff-own-1", so the
  // next row sends that and its 403 is about the target. The admin's reset then ends the staff
  // session, and the last row ends the admin's, so neither client may be used after those rows.
  const std::vector<Case> cases = {
      {&v.admin, admin_id, "12345", "owner-pass", 400},             // too short
      {&v.admin, admin_id, "ééé", "owner-pass", 400},               // six bytes, three characters
      {&v.admin, admin_id, "new-owner-1", std::nullopt, 400},       // one's own, without the current one
      {&v.admin, admin_id, "new-owner-1", "not-my-pass", 400},      // one's own, the current one wrong
      {&v.admin, admin_id, "₹₹₹₹₹₹", "owner-pass", 200},            // six characters, more bytes
      {&v.staff, staff_id, "staff-own-1", "staff-pass", 200},       // oneself
      {&v.staff, admin_id, "staff-tries", "staff-own-1", 403},      // staff for someone else
      {&v.admin, staff_id, "staff-reset-1", std::nullopt, 200},     // an administrator resets staff
      {&v.admin, other_staff, "cross-tenant", std::nullopt, 403},   // another restaurant's staff
      {&other.admin, admin_id, "cross-admin", std::nullopt, 403},   // another restaurant's admin
      {&v.admin, "no-such-user", "whatever-1", std::nullopt, 404},  //
      {&super(), admin_id, "super-reset-1", std::nullopt, 200},     // the super-administrator for anyone
  };
  for (const auto& c : cases) {
    json body{{"password", c.password}};
    // Leaves the field out altogether when there is no value, so the service meets a missing field
    // and not a null one.
    if (c.current) body["currentPassword"] = *c.current;
    auto r = c.who->patch("/users/" + c.user_id + "/password", body);
    EXPECT_EQ(r.status, c.status) << c.user_id << " " << c.password << " " << r.raw;
  }
}

// Restaurants whose names give the same letters (or none at all) still give their staff logins of their own,
// and a refused login never names another restaurant's accounts.
TEST_F(Auth, StaffLoginsAreUniquePerRestaurantAndErrorsNameNoOtherRestaurant) {
  // The first two names differ in case and separators alone, and the last two contain no Latin
  // letters. A code made from the letters of the name alone would therefore clash or come out
  // empty.
  const std::vector<std::string> names = {"Spice Hub N", "SPICE-HUB-N", "मसाला घर", "ருசி"};
  std::set<std::string> logins;
  std::vector<std::string> codes;
  int n = 0;
  for (const auto& name : names) {
    const std::string tag = std::to_string(++n);
    auto made =
        super().post("/restaurants",
                     {{"name", name}, {"adminEmail", "twin" + tag + "@venue.test"}, {"adminPassword", "owner-pass"}});
    // The short code and the id in this answer are needed by all the steps below, so a refused
    // restaurant ends the test.
    ASSERT_EQ(made.status, 201) << made.raw;
    ASSERT_TRUE(made.body["shortCode"].is_string()) << made.raw;
    codes.push_back(made.body["shortCode"]);
    auto admin = sign_in(service().port(), "twin" + tag + "@venue.test", "owner-pass");
    // Each restaurant asks for the same short login, "cashier". The service has to turn it into a
    // full address, which comes back in the email field.
    auto staff = admin.post("/users", {{"name", "Cashier"},
                                       {"email", "cashier"},
                                       {"password", "staff-pass"},
                                       {"restaurantId", made.body["id"]},
                                       {"role", "STAFF"}});
    ASSERT_EQ(staff.status, 201) << name << ": " << staff.raw;
    const std::string login = staff.body["email"];
    // insert() reports false in second when the login was already there, that is, when an earlier
    // restaurant was given the same one.
    EXPECT_TRUE(logins.insert(login).second) << login;
    // Fixes the shape "cashier.<code>@<domain>". The domain is taken from the answer itself, so
    // the test does not tie it to a certain value.
    EXPECT_EQ(login, "cashier." + codes.back() + "@" + login.substr(login.find('@') + 1));
    EXPECT_EQ(anon().post("/auth/login", {{"email", login}, {"password", "staff-pass"}}).status, 200);
    // The restaurant's own record tells the interface the code its logins are made with.
    EXPECT_EQ(admin.get("/restaurants/" + made.body["id"].get<std::string>()).body["shortCode"], codes.back());
    // Within one restaurant the same short login leads to the same full address, so the second
    // request must conflict rather than get a variant.
    auto again = admin.post("/users", {{"name", "Cashier 2"},
                                       {"email", "cashier"},
                                       {"password", "staff-pass"},
                                       {"restaurantId", made.body["id"]},
                                       {"role", "STAFF"}});
    EXPECT_EQ(again.status, 409) << again.raw;
  }
  // A set drops duplicates, so equal sizes mean that the four codes all differ.
  EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
  // A renamed restaurant keeps its code, so its staff's logins stay what they were.
  auto first = super().get("/restaurants").body;
  // r comes from the list fetched before the rename, so its shortCode is the old value to compare
  // with.
  for (const auto& r : first)
    if (r["name"] == "Spice Hub N") {
      ASSERT_EQ(super().patch("/restaurants/" + r["id"].get<std::string>() + "/settings", {{"name", "Renamed"}}).status,
                200);
      EXPECT_EQ(super().get("/restaurants/" + r["id"].get<std::string>()).body["shortCode"], r["shortCode"]);
    }
}

// One rule for every password that is set, in characters, with the maximum that sign-in accepts: a password
// accepted anywhere signs in, and one refused anywhere is refused everywhere.
TEST_F(Auth, OnePasswordRuleEverywhere) {
  auto v = make_venue(super(), "Rule Bhavan");
  const std::string staff_id = v.staff.get("/auth/me").body["id"];
  // Built to tell characters from bytes: a limit of 1024 bytes would wrongly refuse this password.
  std::string max_multibyte;
  for (int i = 0; i < 1024; ++i) max_multibyte += "€";  // 1024 characters, 3072 bytes
  // 1025 characters, one over the limit.
  const std::string too_long = max_multibyte + "x";
  int n = 0;
  struct Case {
    std::string what, password;
    int status;
  };
  // The 1500 plain letters take fewer bytes than the accepted 3072, so no byte limit could accept
  // one and refuse the other; counting characters does. The status is what creating an account
  // answers.
  const std::vector<Case> cases = {
      {"three two-byte characters", "ééé", 400},  {"five characters", "abcde", 400},
      {"six two-byte characters", "éééééé", 201}, {"the longest, in three-byte characters", max_multibyte, 201},
      {"one past the longest", too_long, 400},    {"1500 characters", std::string(1500, 'p'), 400},
  };
  for (const auto& c : cases) {
    // Gives each round its own venue name and logins, so that a clash with an earlier round can't
    // be mistaken for a verdict on the password.
    const std::string tag = std::to_string(++n);
    auto restaurant = super().post(
        "/restaurants",
        {{"name", "Rule Venue " + tag}, {"adminEmail", "rule" + tag + "@venue.test"}, {"adminPassword", c.password}});
    EXPECT_EQ(restaurant.status, c.status) << c.what << ": adminPassword " << restaurant.raw;
    auto user = v.admin.post("/users", {{"name", "Cook " + tag},
                                        {"email", "cook" + tag},
                                        {"password", c.password},
                                        {"restaurantId", v.id},
                                        {"role", "STAFF"}});
    EXPECT_EQ(user.status, c.status) << c.what << ": a new user " << user.raw;
    // The same staff account is reset in each round. That works because an administrator's reset
    // needs no current password.
    auto reset = v.admin.patch("/users/" + staff_id + "/password", {{"password", c.password}});
    // A reset changes an existing account and answers 200 where a creation answers 201; refusals
    // are 400 in both.
    EXPECT_EQ(reset.status, c.status == 201 ? 200 : 400) << c.what << ": a reset " << reset.raw;
    // A refused password created no account, so there is nothing to sign in to.
    if (c.status != 201) continue;
    EXPECT_EQ(anon().post("/auth/login", {{"email", "rule" + tag + "@venue.test"}, {"password", c.password}}).status,
              200)
        << c.what;
    // Signs in with the address from the answer, since the service extends the short login "cook1"
    // to a full one.
    EXPECT_EQ(anon().post("/auth/login", {{"email", user.body["email"]}, {"password", c.password}}).status, 200)
        << c.what;
  }
}

}  // namespace
}  // namespace zk::test
