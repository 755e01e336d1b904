// Opening at an offset and the announced length, against loopback HTTP and FTP servers; the
// notification sink, request and response headers, and reads that do not wait.
#include <memory>
#include <thread>
#include <vector>

#include "foundation/util/result.h"
#include "platform/event.h"
#include "tests/oru/network/network_env.h"
#include "tests/platform/net/ftp_test_server.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

constexpr size_t kOpenReadBodyBytes = 30000;

// Each case sets how the server answers (byte ranges, an announced length, a chunked body), the
// start and end passed to Open, and what Open must return, what ContentLength reports after it and
// which bytes a full read yields; an end of -1 reads to the end, and an end is inclusive.
TEST(NetworkOpenTest, HttpOpensAtTheOffsetAskedAndTellsTheLength) {
  const std::string body = PatternText(kOpenReadBodyBytes);
  struct Case {
    const char* name;
    bool ranges;
    bool sendLength;
    bool chunked;
    int64_t start;
    int64_t end;
    int32_t result;
    int64_t length;  // ContentLength() after the open
    std::string bytes;
  };
  // Signed so that n - 1000, n - 1 and n + 10 in the table stay signed; "last byte" starts at
  // 29999 and reads one byte.
  const int64_t n = static_cast<int64_t>(kOpenReadBodyBytes);
  // A closed range 1000..1999 counts 1999 - 1000 + 1 = 1000 bytes. Without ranges only offset 0
  // opens. Without an announced length, or with a chunked body, ContentLength is -1 yet the whole
  // body still reads. A start past the end is refused, while an end before the start fails.
  const Case cases[] = {
      {"whole body", true, true, false, 0, -1, kNetworkOk, n, body},
      {"from an offset", true, true, false, 1000, -1, kNetworkOk, n - 1000, body.substr(1000)},
      {"a closed range", true, true, false, 1000, 1999, kNetworkOk, 1000, body.substr(1000, 1000)},
      {"one byte", true, true, false, 0, 0, kNetworkOk, 1, body.substr(0, 1)},
      {"last byte", true, true, false, n - 1, -1, kNetworkOk, 1,
       body.substr(kOpenReadBodyBytes - 1)},
      {"no ranges, from the start", false, true, false, 0, -1, kNetworkOk, n, body},
      {"no ranges, at an offset", false, true, false, 1000, -1, kNetworkRefused, -1, ""},
      {"no length announced", true, false, false, 0, -1, kNetworkOk, -1, body},
      {"chunked body", false, true, true, 0, -1, kNetworkOk, -1, body},
      {"beyond the end", true, true, false, n + 10, -1, kNetworkRefused, -1, ""},
      {"end before start", true, true, false, 10, 5, kNetworkFailed, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server per case; its handler reads the current case's flags through the reference to
    // c and ignores both request strings.
    HttpTestServer server([&](const std::string&, const std::string&) {
      HttpAnswer a;
      a.body = body;
      a.ranges = c.ranges;
      a.sendLength = c.sendLength;
      a.chunked = c.chunked;
      return a;
    });
    // A new connection per case, so no case depends on what an earlier open left behind.
    RefPtr<MNetwork> connection = NewConnection();
    ASSERT_EQ(connection->Open(server.Url("/a").c_str(), kNetworkOpenRead, c.start, c.end, nullptr),
              c.result);
    // Checked even after a failed open: such an open must leave ContentLength at -1.
    EXPECT_EQ(connection->ContentLength(), c.length);
    // A refused or failed open must leave the connection closed, and there is nothing to read.
    if (c.result != kNetworkOk) {
      EXPECT_FALSE(connection->IsConnected());
      continue;
    }
    // The capability bit is required after every successful open, including the case whose server
    // has no ranges.
    EXPECT_EQ(connection->Capabilities() & kNetworkCanOpenAtOffset, kNetworkCanOpenAtOffset);
    // Preset to 1 so that the check below proves ReadAll wrote 0 into it.
    int64_t ended = 1;
    EXPECT_TRUE(ReadAll(*connection, &ended) == c.bytes);
    EXPECT_EQ(ended, 0);
  }
}

// The file is served from a temporary folder. Each case restarts at start, and ContentLength must
// be what is left: 30000 - 25000 = 5000 from offset 25000, and 1499 - 1000 + 1 = 500 for the
// closed range.
TEST(NetworkOpenTest, FtpRestartsAtTheOffsetAndTellsTheLengthLeft) {
  if (!FtpTestServer::Available()) GTEST_SKIP() << "pyftpdlib missing";
  TempFolder folder;
  const std::string body = PatternText(kOpenReadBodyBytes);
  folder.Write("tone.bin", std::vector<uint8_t>(body.begin(), body.end()));
  FtpTestServer server(folder.Path());
  // Failure() explains why the server did not start.
  ASSERT_TRUE(server.Started()) << server.Failure();
  const int64_t n = static_cast<int64_t>(kOpenReadBodyBytes);
  const struct {
    int64_t start;
    int64_t end;
    int64_t length;
  } cases[] = {{0, -1, n}, {25000, -1, n - 25000}, {1000, 1499, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    RefPtr<MNetwork> connection = NewConnection();
    ASSERT_EQ(
        connection->Open(server.Url("tone.bin").c_str(), kNetworkOpenRead, c.start, c.end, nullptr),
        kNetworkOk);
    EXPECT_EQ(connection->ContentLength(), c.length);
    EXPECT_EQ(connection->Capabilities() & kNetworkCanOpenAtOffset, kNetworkCanOpenAtOffset);
    int64_t ended = 1;
    // The expected bytes are substr(start, length), e.g. substr(1000, 500) for the closed range.
    EXPECT_TRUE(ReadAll(*connection, &ended) ==
                body.substr(static_cast<size_t>(c.start), static_cast<size_t>(c.length)));
    EXPECT_EQ(ended, 0);
  }
  // A name the folder does not hold is refused, not failed.
  RefPtr<MNetwork> missing = NewConnection();
  EXPECT_EQ(missing->Open(server.Url("missing.bin").c_str(), kNetworkOpenRead, 0, -1, nullptr),
            kNetworkRefused);
}

// One connection serves every case, so each failed open must leave it unconnected, and a read
// afterwards must report that nothing is open.
TEST(NetworkOpenTest, RefusesWhatItCannotOpen) {
  RefPtr<MNetwork> connection = NewConnection();
  HttpTestServer server([](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = "x";
    return a;
  });
  const struct {
    const char* url;
    uint32_t mode;
    int32_t result;
  } cases[] = {
      {"", kNetworkOpenRead, kNetworkFailed},
      {"gopher://127.0.0.1/", kNetworkOpenRead, kNetworkFailed},
      {"http://", kNetworkOpenRead, kNetworkFailed},
      {"http://127.0.0.1:1/", kNetworkOpenRead, kNetworkFailed},  // nobody listens
      {nullptr, kNetworkOpenRead, kNetworkFailed},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE needs text, so the null URL is traced as "null".
    SCOPED_TRACE(c.url ? c.url : "null");
    EXPECT_EQ(connection->Open(c.url, c.mode, 0, -1, nullptr), c.result);
    EXPECT_FALSE(connection->IsConnected());
  }
  // Reading is the only mode.
  EXPECT_EQ(connection->Open(server.Url("/").c_str(), 0, 0, -1, nullptr), kNetworkFailed);
  // A mode without kNetworkOpenRead fails before any request reaches the server.
  EXPECT_EQ(server.RequestCount(), 0u);
  char byte;
  // Even a read that would wait returns kNetworkNotOpen at once when nothing is open.
  EXPECT_EQ(connection->Read(&byte, 1, kNetworkReadWait, nullptr), kNetworkNotOpen);
}

// The sink must hear the request being prepared and then the response headers, in that order.
// While the request is prepared, a socket exists and a header may still be added. Response names
// match regardless of case: the server sends "icy-name" and the sink asks for "ICY-NAME".
TEST(NetworkOpenTest, SinkHearsTheRequestAndResponseAndMayAddHeaders) {
  struct Sink final : MNetworkNotifySink {
    void OnNotify(int32_t code, MNetwork* connection) override {
      codes.push_back(code);
      if (code == kNetworkNotifyPreparingRequest) {
        socketDuringRequest = connection->SocketHandle();
        connection->SetRequestHeader("x-offer", "7");
      } else {
        NarrowString value;
        if (connection->GetResponseHeader("ICY-NAME", &value) == kOk) name = value.c_str();
      }
    }
    std::vector<int32_t> codes;
    // Starts at -1 so that the check of >= 0 proves the handle was taken during request
    // preparation.
    int32_t socketDuringRequest = -1;
    std::string name;
  } sink;
  HttpTestServer server([](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = "body";
    a.headers = "icy-name: Night Radio\r\nx-extra: 1\r\n";
    return a;
  });
  RefPtr<MNetwork> connection = NewConnection();
  connection->SetNotifySink(&sink);
  // Setting a header to nullptr removes it again; the request must not carry x-gone.
  connection->SetRequestHeader("x-gone", "1");
  connection->SetRequestHeader("x-gone", nullptr);
  ASSERT_EQ(connection->Open(server.Url("/").c_str(), kNetworkOpenRead, 0, -1, nullptr),
            kNetworkOk);
  EXPECT_EQ(sink.codes,
            (std::vector<int32_t>{kNetworkNotifyPreparingRequest, kNetworkNotifyResponseHeaders}));
  EXPECT_GE(sink.socketDuringRequest, 0);
  EXPECT_EQ(sink.name, "Night Radio");
  const std::string request = server.Requests()[0];
  // Searched with CRLF on both sides so it matches a whole header line.
  EXPECT_NE(request.find("\r\nx-offer: 7\r\n"), std::string::npos);
  EXPECT_EQ(request.find("x-gone"), std::string::npos);

  // Every response header, in order, and a clear answer past them.
  std::vector<std::string> names;
  NarrowString name, value;
  // Walks the headers by index until one is not found; the number walked must equal
  // ResponseHeaderCount.
  for (uint32_t i = 0; connection->GetResponseHeaderAt(i, &name, &value) == kOk; ++i) {
    names.push_back(name.c_str());
  }
  EXPECT_EQ(names.size(), connection->ResponseHeaderCount());
  EXPECT_NE(std::find(names.begin(), names.end(), "x-extra"), names.end());
  // An absent name and an index equal to the count both answer kErrNotFound.
  EXPECT_EQ(connection->GetResponseHeader("x-absent", &value), kErrNotFound);
  EXPECT_EQ(connection->GetResponseHeaderAt(connection->ResponseHeaderCount(), &name, &value),
            kErrNotFound);
}

// The server sends the first 1000 bytes, then stalls before the other 5000. Reads that do not wait
// must gather exactly those 1000 bytes and then report nothing yet, instead of blocking on the
// stalled rest.
TEST(NetworkOpenTest, ReadWithoutWaitingTakesOnlyWhatHasCome) {
  const std::string body = PatternText(1000);
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = body + PatternText(5000);
    a.stallAfter = static_cast<int64_t>(body.size());
    return a;
  });
  RefPtr<MNetwork> connection = NewConnection();
  ASSERT_EQ(connection->Open(server.Url("/").c_str(), kNetworkOpenRead, 0, -1, nullptr),
            kNetworkOk);
  std::string got;
  char buffer[4096];
  const auto start = std::chrono::steady_clock::now();
  // Bounded by 5000 ms of real time so that a read which never delivers cannot hang the test; with
  // a wait of 0, the only negative result allowed is kNetworkNothingYet.
  while (got.size() < body.size() && MsSince(start) < 5000) {
    const int64_t n = connection->Read(buffer, sizeof(buffer), 0, nullptr);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
    if (n < 0) {
      ASSERT_EQ(n, kNetworkNothingYet);
    }
  }
  EXPECT_TRUE(got == body);
  const auto quiet = std::chrono::steady_clock::now();
  EXPECT_EQ(connection->Read(buffer, sizeof(buffer), 0, nullptr), kNetworkNothingYet);
  // Generous for a busy machine: a read that waited would wait for the stalled server's data.
  EXPECT_LT(MsSince(quiet), 5000);
  // The connection is still good for a waiting read.
  EXPECT_TRUE(connection->IsConnected());
}

}  // namespace
}  // namespace vk2::test
