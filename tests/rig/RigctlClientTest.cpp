// SPDX-License-Identifier: GPL-3.0-or-later
// The rigctl client: addresses as operators write them, tuning against
// hamlib's dummy rig, and every way a receiver's control can fail (refusing,
// answering wrongly, staying silent, not listening), each reported and none
// waiting longer than its timeout. The worker runs only the newest job.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "rig/RigWorker.h"
#include "rig/RigctlClient.h"
#include "support/RigctldProcess.h"

namespace tarnwell {
namespace {

using namespace std::chrono_literals;

// The port is optional and defaults to 4532; if given, it must be a whole number from 1 to 65535.
// A host with colons needs brackets, because without them ::1:4532 does not show where the port
// begins.
TEST(RigAddress, ParsesWhatOperatorsWrite) {
  // On the failing rows host and port are not compared; the test asks just for an error text.
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"localhost:4532", true, "localhost", 4532},
      {"192.168.1.20:4575", true, "192.168.1.20", 4575},
      {"shack-pi", true, "shack-pi", 4532},
      {"[::1]:7356", true, "::1", 7356},
      {"[fe80::1]", true, "fe80::1", 4532},
      {"::1:4532", false, "", 0},
      {"host:", false, "", 0},
      {":4532", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:45x", false, "", 0},
      {"[::1", false, "", 0},
      {"two words:1", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    RigAddress a;
    std::string error;
    EXPECT_EQ(ParseRigAddress(c.text, a, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a.Host, c.host) << c.text;
      EXPECT_EQ(a.Port, c.port) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
  // Brackets are put back around a host with colons, so the text can be parsed again.
  EXPECT_EQ(FormatRigAddress({"::1", 7356}), "[::1]:7356");
  EXPECT_EQ(FormatRigAddress({"shack-pi", 4532}), "shack-pi:4532");
}

TEST(RigAddress, DialIsOnePointNineKilohertzBelowTheAssignedFrequency) {
  // 7880.0 kHz is 7880000 Hz, and less 1900 Hz that gives 7878100. Half kilohertz must survive the
  // conversion, as in 13882.5.
  EXPECT_EQ(DialHzForKhz(7880.0), 7878100);
  EXPECT_EQ(DialHzForKhz(13882.5), 13880600);
  EXPECT_EQ(DialHzForKhz(3855.0), 3853100);
}

// A rigctl server that answers from a script: a reply per command (""
// for no reply at all). One connection at a time, on a thread of its own.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one; getsockname then tells which. Listening
    // begins before the thread does, so a client can connect as soon as the constructor returns.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 4);
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The shutdown wakes a Serve still blocked in accept. If a client did connect, join waits until
  // that client has closed its side.
  ~ScriptedServer() {
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    thread_.join();
  }
  int Port() const { return port_; }
  std::vector<std::string> Heard() {
    std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  void Serve() {
    const int c = ::accept(listen_, nullptr, nullptr);
    if (c < 0) return;
    std::string buffer;
    char chunk[256];
    for (;;) {
      const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      // TCP keeps no message borders: a chunk may hold part of a command or several, so text is
      // collected and cut at each newline, the rest staying for the next recv.
      buffer.append(chunk, static_cast<std::size_t>(n));
      std::size_t eol;
      while ((eol = buffer.find('\n')) != std::string::npos) {
        const std::string command = buffer.substr(0, eol);
        buffer.erase(0, eol + 1);
        {
          // Noted before the reply goes out, so a client that has its answer will find the command
          // in Heard.
          std::lock_guard lock(mutex_);
          heard_.push_back(command);
        }
        // An unscripted command is refused with an error code rather than left unanswered, so it
        // fails at once instead of as a timeout.
        const std::string reply = replies_.count(command) ? replies_[command] : "RPRT -11\n";
        // MSG_NOSIGNAL, since a client that timed out may have closed the connection and a SIGPIPE
        // would end the whole test program.
        if (!reply.empty()) ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      }
    }
    ::close(c);
  }

  std::map<std::string, std::string> replies_;
  int listen_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> heard_;
  std::thread thread_;
};

// Keys are whole commands without the newline. The frequency is part of one, so tests using this
// script must tune to 7878100.
const std::map<std::string, std::string> kObedient = {
    {"M USB 0", "RPRT 0\n"}, {"F 7878100", "RPRT 0\n"}, {"f", "7878100\n"}, {"m", "USB\n2400\n"}};

TEST(RigctlClient, SetsModeThenFrequencyAndChecksTheReadBack) {
  ScriptedServer server(kObedient);
  const RigOutcome out = TuneUsb({"127.0.0.1", server.Port()}, 7878100);
  EXPECT_TRUE(out.Ok) << out.Error;
  EXPECT_EQ(out.FrequencyHz, 7878100);
  EXPECT_EQ(out.Mode, "USB");
  EXPECT_EQ(server.Heard(), (std::vector<std::string>{"M USB 0", "F 7878100", "f", "m"}));
}

struct Failure {
  const char* name;
  std::map<std::string, std::string> replies;
  const char* reported;
};

class RigctlFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(RigctlFailures, AreReportedNotIgnored) {
  const Failure& f = GetParam();
  ScriptedServer server(f.replies);
  const auto started = std::chrono::steady_clock::now();
  const RigOutcome out = TuneUsb({"127.0.0.1", server.Port()}, 7878100, 300ms);
  EXPECT_FALSE(out.Ok) << f.name;
  EXPECT_NE(out.Error.find(f.reported), std::string::npos) << f.name << ": " << out.Error;
  // One silent answer costs one timeout, not a hang.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << f.name;
}

// The map comes by value, so kObedient stays as it is and each failure case differs from it in one
// reply.
std::map<std::string, std::string> With(std::map<std::string, std::string> m, const char* key, const char* reply) {
  m[key] = reply;
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Receiver, RigctlFailures,
    ::testing::Values(Failure{"mode refused", With(kObedient, "M USB 0", "RPRT -1\n"), "refused \"M USB 0\" (RPRT -1)"},
                      Failure{"frequency refused", With(kObedient, "F 7878100", "RPRT -9\n"), "refused \"F 7878100\""},
                      Failure{"dial elsewhere", With(kObedient, "f", "7880000\n"), "reports 7880000 Hz"},
                      Failure{"mode elsewhere", With(kObedient, "m", "LSB\n2400\n"), "reports mode LSB"},
                      Failure{"nonsense frequency", With(kObedient, "f", "fourteen\n"), "answered \"fourteen\""},
                      Failure{"silent", With(kObedient, "F 7878100", ""), "did not answer \"F 7878100\""}),
    [](const auto& info) {
      std::string name = info.param.name;
      // GoogleTest rejects spaces in parameter names; "mode refused" becomes mode_refused.
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

TEST(RigctlClient, NobodyListeningIsReported) {
  const int port = test::FreeTcpPort();
  const RigOutcome out = TuneUsb({"127.0.0.1", port}, 7878100, 300ms);
  EXPECT_FALSE(out.Ok);
  EXPECT_NE(out.Error.find("No connection to the receiver at 127.0.0.1:" + std::to_string(port)), std::string::npos)
      << out.Error;
  // The .invalid domain is reserved and never resolves, so this fails at the name lookup, before
  // any connection.
  const RigOutcome unknown = TuneUsb({"no-such-host.invalid", 4532}, 7878100, 300ms);
  EXPECT_FALSE(unknown.Ok);
  EXPECT_NE(unknown.Error.find("cannot be resolved"), std::string::npos) << unknown.Error;
}

TEST(RigctlClient, TunesHamlibsDummyRig) {
  // The process id keeps the folders of test programs running side by side apart.
  test::Rigctld rigctld(std::filesystem::path(::testing::TempDir()) / ("rigctld-client-" + std::to_string(::getpid())));
  if (rigctld.Program().empty()) GTEST_SKIP() << "rigctld is not installed (scripts/setup installs libhamlib-utils)";
  ASSERT_TRUE(rigctld.Running()) << "rigctld did not start listening on port " << rigctld.Port();
  const RigAddress address{"127.0.0.1", rigctld.Port()};
  const RigOutcome tuned = TuneUsb(address, DialHzForKhz(13882.5));
  ASSERT_TRUE(tuned.Ok) << tuned.Error;
  const RigOutcome read = ReadRig(address);
  ASSERT_TRUE(read.Ok) << read.Error;
  EXPECT_EQ(read.FrequencyHz, 13880600);
  EXPECT_EQ(read.Mode, "USB");
}

RigJob Job(std::int64_t hz, const char* label) {
  RigJob job;
  job.Address.Host = "h";
  job.DialHz = hz;
  job.Label = label;
  return job;
}

TEST(RigWorker, RunsOffTheCallersThreadAndOnlyTheNewestWaitingJob) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> finishedCalls{0};
  // Declared before the worker, like the rest that the lambdas capture by reference: locals are
  // destroyed in reverse order, so these outlive the worker's use of them.
  std::vector<std::int64_t> ran;
  std::mutex ranMutex;
  std::atomic<bool> firstStarted{false};
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> offThread{true};
  RigWorker worker(
      [&](const RigAddress&, std::int64_t hz) {
        if (std::this_thread::get_id() == caller) offThread = false;
        firstStarted = true;
        released.wait();
        std::lock_guard lock(ranMutex);
        ran.push_back(hz);
        RigOutcome out;
        out.Ok = hz != 2;
        out.FrequencyHz = hz;
        return out;
      },
      [&] { ++finishedCalls; });
  // The loop below waits until this job is running before the others are submitted. If it were
  // still waiting, the next job would replace it and its result would be missing.
  worker.Submit(Job(1, "first"));
  while (!firstStarted) std::this_thread::sleep_for(1ms);
  worker.Submit(Job(2, "dropped"));
  worker.Submit(Job(3, "newest"));
  EXPECT_TRUE(worker.TakeFinished().empty());
  // Job 1 is blocked up to here, so 3 has replaced 2 in the waiting place. WaitIdle before this
  // line would never return.
  release.set_value();
  worker.WaitIdle();
  const auto done = worker.TakeFinished();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].Job.Label, "first");
  EXPECT_EQ(done[1].Job.Label, "newest");
  EXPECT_TRUE(done[1].Outcome.Ok);
  EXPECT_EQ(ran, (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(finishedCalls, 2);
  EXPECT_TRUE(offThread);
  // TakeFinished hands results over once; the earlier call emptied the list.
  EXPECT_TRUE(worker.TakeFinished().empty());
}

}  // namespace
}  // namespace tarnwell
