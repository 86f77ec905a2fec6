// Hostile traffic at the transport: smuggling-shaped headers, bodies past their caps, unauthenticated uploads,
// deep JSON, crowds of idle and slow connections from one address, and a full work queue. Loopback only;
// every loop is bounded in count and every wait in time.
#include <thread>

#include "service/tests/hostile/raw_client.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

using namespace std::chrono_literals;

struct TransportTag {
  static std::vector<std::string> args() { return {}; }
};
using Transport = SharedServiceTest<TransportTag>;

std::string head(const std::string& method, const std::string& path, const std::string& extra) {
  return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

bool healthy(int port, const std::string& source = "127.0.0.1") {
  RawConnection c(port, source);
  if (!c.send(head("GET", "/api/health", ""))) return false;
  return status_of(c.read_answer(20s)) == 200;
}

TEST_F(Transport, ContentLengthWithTransferEncodingIsRefusedAndTheConnectionClosed) {
  for (const std::string path : {"/api/auth/login", "/api/health", "/index.html"}) {
    RawConnection c(service().port());
    ASSERT_TRUE(c.send(
        head("POST", path, "Content-Type: application/json\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n") +
        "2\r\n{}\r\n0\r\n\r\nGET /api/health HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto answer = c.read_answer(20s);
    EXPECT_EQ(status_of(answer), 400) << path << ": " << answer;
    EXPECT_TRUE(c.closed_within(20s)) << path;
    // Nothing after the refused request was taken as a second request.
    EXPECT_EQ(c.received().find("HTTP/1.1 200"), std::string::npos) << c.received();
  }
}

TEST_F(Transport, AmbiguousFramingIsRefused) {
  for (const std::string framing :
       {"Content-Length: 2\r\nContent-Length: 40\r\n", "Transfer-Encoding: gzip, chunked\r\n"}) {
    RawConnection c(service().port());
    ASSERT_TRUE(c.send(head("POST", "/api/auth/login", "Content-Type: application/json\r\n" + framing) + "{}"));
    auto answer = c.read_answer(20s);
    EXPECT_EQ(status_of(answer), 400) << framing << answer;
    EXPECT_TRUE(c.closed_within(20s)) << framing;
  }
}

TEST_F(Transport, ChunkedBodiesStopAtTheJsonCap) {
  const long rss_before = resident_kib(service().pid());
  RawConnection c(service().port(), "127.0.0.3");
  ASSERT_TRUE(
      c.send(head("POST", "/api/auth/login", "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n")));
  const std::string chunk(1 << 20, 'x');
  char size_line[32];
  std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk.size());
  const std::string framed = std::string(size_line) + chunk + "\r\n";
  size_t sent = 0;
  ASSERT_TRUE(c.send("b\r\n{\"email\":\"x\r\n"));
  for (int i = 0; i < 64 && c.send(framed); ++i) {  // at most 64 MiB
    sent += chunk.size();
    if (!c.read_for(0ms).empty()) break;
  }
  auto answer = c.read_answer(20s);
  EXPECT_EQ(status_of(answer), 413) << answer.substr(0, 200);
  // The cap (8 MiB) plus what the loopback socket buffers held.
  EXPECT_LT(sent, 32u << 20);
  EXPECT_TRUE(c.closed_within(20s));
  EXPECT_LT(resident_kib(service().pid()) - rss_before, 64 * 1024);
  EXPECT_TRUE(healthy(service().port()));
}

TEST_F(Transport, LargeBodiesAreAnsweredFromTheHeadersAlone) {
  auto v = make_venue(super(), "Upload Guard");
  struct Case {
    std::string what, method, path, headers;
    int status;
  };
  const std::string upload = "Content-Type: multipart/form-data; boundary=zzz\r\nContent-Length: 104857600\r\n";
  const std::vector<Case> cases = {
      {"upload without a token", "POST", "/api/updater/upload", upload, 401},
      {"upload with a bad token", "POST", "/api/updater/upload", upload + "Authorization: Bearer nope\r\n", 401},
      {"upload by staff", "POST", "/api/updater/upload", upload + "Authorization: Bearer " + v.staff.token() + "\r\n",
       403},
      {"JSON past the cap", "POST", "/api/categories", "Content-Type: application/json\r\nContent-Length: 9437184\r\n",
       413},
      {"a body sent to the interface", "POST", "/index.html", "Content-Length: 104857600\r\n", 404},
      {"a large body on an interface GET", "GET", "/", "Content-Length: 104857600\r\n", 413},
  };
  for (const auto& c : cases) {
    RawConnection conn(service().port());
    ASSERT_TRUE(conn.send(head(c.method, c.path, c.headers)));  // the head only: no body is ever sent
    auto answer = conn.read_answer(20s);
    EXPECT_EQ(status_of(answer), c.status) << c.what << ": " << answer;
    if (c.path.rfind("/api/", 0) == 0) {
      EXPECT_NE(body_of(answer).find("\"statusCode\""), std::string::npos) << c.what;
    }
  }
}

// [[[...]]] or {"a":{"a":...}} nested `depth` levels.
std::string nested(size_t depth, bool objects) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += objects ? "{\"a\":" : "[";
  s += "1";
  for (size_t i = 0; i < depth; ++i) s += objects ? "}" : "]";
  return s;
}

TEST_F(Transport, DeepJsonIsRefusedBeforeAnythingRecursiveTouchesIt) {
  struct Case {
    std::string what, path, method, body;
    bool signed_in;
    int status;
  };
  // The settings body is {"settings":{"updaterConfig":{"notes": X}}}: X sits at depth 3.
  auto settings_with = [](const std::string& x) { return R"({"settings":{"updaterConfig":{"notes":)" + x + "}}}"; };
  const std::vector<Case> cases = {
      // Sign-in bodies are capped at 16 KiB: deep nesting fits below that.
      {"login, arrays", "/api/auth/login", "POST", nested(8000, false), false, 400},
      {"login, objects", "/api/auth/login", "POST", nested(2500, true), false, 400},
      {"settings, 200,000 levels", "/api/system-settings", "PUT", settings_with(nested(200000, false)), true, 400},
      {"settings, 65 levels", "/api/system-settings", "PUT", settings_with(nested(62, false)), true, 400},
      {"settings, 64 levels", "/api/system-settings", "PUT", settings_with(nested(61, false)), true, 200},
  };
  for (const auto& c : cases) {
    auto r = (c.signed_in ? super() : anon()).raw(c.method, c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.substr(0, 200);
    if (c.status == 400) {
      EXPECT_EQ(r.body["message"], "The JSON body is nested too deeply") << c.what;
    }
    ASSERT_TRUE(healthy(service().port())) << "the service died on " << c.what;
  }
}

// Small limits, so that the test reaches them quickly.
struct CrowdTag {
  static std::vector<std::string> args() {
    return {"--per-address-connections", "16", "--header-timeout", "2", "--idle-timeout", "2"};
  }
};
using Crowd = SharedServiceTest<CrowdTag>;

TEST_F(Crowd, IdleAndSlowConnectionsFromOneAddressLeaveOtherAddressesServed) {
  std::vector<RawConnection> crowd;
  for (int i = 0; i < 300; ++i) crowd.emplace_back(service().port(), "127.0.0.2");  // idle: not a byte sent
  for (int i = 0; i < 100; ++i) {
    crowd.emplace_back(service().port(), "127.0.0.2");
    crowd.back().send("GET /api/health HTTP/1.1\r\nHost: slow\r\nX-Slow: ");  // a head that never ends
  }
  // Another address is served throughout.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(healthy(service().port(), "127.0.0.1")) << i;
  // Beyond the cap the crowd was turned away; the rest ends at the header deadline.
  size_t closed = 0;
  for (auto& c : crowd) closed += c.closed_within(20s);
  EXPECT_EQ(closed, crowd.size());
  // The address may connect again once the service has let its connections go (it counts them down as it
  // closes them, which may be just after the client saw them end).
  bool served_again = false;
  for (auto until = std::chrono::steady_clock::now() + 20s;
       !served_again && std::chrono::steady_clock::now() < until;) {
    served_again = healthy(service().port(), "127.0.0.2");
    if (!served_again) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(served_again);
}

TEST_F(Crowd, KeepAliveConnectionsAreClosedWhenIdle) {
  RawConnection c(service().port(), "127.0.0.4");
  ASSERT_TRUE(c.send(head("GET", "/api/health", "")));
  EXPECT_EQ(status_of(c.read_answer(20s)), 200);
  EXPECT_TRUE(c.closed_within(20s));
}

// Few workers and a short queue, so that a burst overflows it.
struct QueueTag {
  static std::vector<std::string> args() { return {"--workers", "4", "--queue-limit", "2"}; }
};
using FullQueue = SharedServiceTest<QueueTag>;

TEST_F(FullQueue, ABurstBeyondTheQueueIsAnswered503AtOnce) {
  // Sign-ins of unknown accounts from many addresses: each one holds a worker while a password hash runs.
  std::vector<RawConnection> burst;
  const std::string body = R"({"email":"nobody@nowhere.test","password":"wrong-password"})";
  for (int i = 0; i < 40; ++i) {
    burst.emplace_back(service().port(), "127.0.5." + std::to_string(i + 1));
    burst.back().send(
        head("POST", "/api/auth/login",
             "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
        body);
  }
  std::map<int, int> statuses;
  for (auto& c : burst) ++statuses[status_of(c.read_answer(60s))];
  EXPECT_GT(statuses.count(503), 0u);
  EXPECT_EQ(statuses.count(0), 0u) << "every request gets an answer";
  for (const auto& [status, count] : statuses)
    EXPECT_TRUE(status == 401 || status == 429 || status == 503) << status << " x" << count;
  EXPECT_TRUE(healthy(service().port()));
}

}  // namespace
}  // namespace zk::test
