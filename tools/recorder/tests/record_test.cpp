// tavrolin-record end to end: the program runs as a child over a pseudo-terminal, its
// standard error is read, and the logs it leaves are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/support/casename.h"
#include "tests/support/logfiles.h"
#include "tests/support/mqttbroker.h"
#include "tests/support/otherterminal.h"
#include "tests/support/tempdir.h"

namespace {

using namespace std::chrono_literals;

// tavrolin-record as a child process; what it writes on standard error is collected.
class Recorder {
 public:
  // Started in `cwd` when it is not empty, with `env` ("NAME=value") added to this
  // process's environment.
  explicit Recorder(const std::vector<std::string>& args, const std::string& cwd = "",
                    std::vector<std::string> env = {}) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> all{TAVROLIN_RECORD_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;  // the first of a name counts
    for (std::string& e : env) envp.push_back(e.data());
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    int rc = posix_spawn(&pid_, TAVROLIN_RECORD_EXE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) throw std::runtime_error("posix_spawn");
    reader_ = std::thread([this, fd = fds[0]] {
      char buffer[512];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        std::lock_guard<std::mutex> lock(lock_);
        err_.append(buffer, static_cast<size_t>(n));
      }
      close(fd);
    });
  }
  ~Recorder() {
    if (pid_ > 0) Wait(0);
  }

  std::string Err() {
    std::lock_guard<std::mutex> lock(lock_);
    return err_;
  }
  // Waits until standard error holds `text` `times` times.
  bool WaitFor(const std::string& text, int times = 1, std::chrono::milliseconds bound = 30s) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (Count(text) < times) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  void Signal(int number) { kill(pid_, number); }
  // A limit on the size of the files it writes (ulimit -f), in bytes; the soft one only,
  // so that it can be lifted again.
  void LimitFileSize(rlim_t bytes) {
    rlimit limit{};
    prlimit(pid_, RLIMIT_FSIZE, nullptr, &limit);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    prlimit(pid_, RLIMIT_FSIZE, &limit, nullptr);
  }
  // The exit status; -1 when it had to be killed after `boundMs`. Then Err holds all
  // that it wrote.
  int Wait(int boundMs = 30000) {
    int status = 0;
    for (int waited = 0; waitpid(pid_, &status, WNOHANG) != pid_; waited += 5) {
      if (waited >= boundMs) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        Ended();
        return -1;
      }
      std::this_thread::sleep_for(5ms);
    }
    Ended();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  // The pipe ends once the program has gone: the reader has then taken all it wrote.
  void Ended() {
    pid_ = -1;
    if (reader_.joinable()) reader_.join();
  }
  int Count(const std::string& text) {
    std::string err = Err();
    int n = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  }

  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex lock_;
  std::string err_;
};

// The measuring device: a pseudo-terminal reached through a stable name.
class Device {
 public:
  explicit Device(std::string link) : link_(std::move(link)) { PlugIn(); }
  ~Device() {
    StopStream();
    Unplug();
  }
  void PlugIn() {
    int slave;
    char name[128];
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("pty");
    held_ = slave;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);  // the recorder must not hold the device open
    fcntl(held_, F_SETFD, FD_CLOEXEC);
    terminal_ = name;
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(name, link_);
  }
  // The device's terminal closes and its link stays, as when its program was killed.
  // Its number stays taken until FreeNumber, so that a test can hand it on itself.
  void HangUp(bool keepNumber = false) {
    if (master_ >= 0) close(master_);
    master_ = -1;
    if (!keepNumber) FreeNumber();
  }
  void FreeNumber() {
    if (held_ >= 0) close(held_);
    held_ = -1;
  }
  const std::string& Terminal() const { return terminal_; }
  // The name goes with the device, as the system removes it: a node left behind could
  // soon be another program's pseudo-terminal.
  void Unplug() {
    std::filesystem::remove(link_);
    HangUp();
  }
  // Sends `n` values of the sequence; false when nobody took them.
  bool Send(int n) {
    for (int i = 0; i < n; ++i)
      if (!SendLine(Next())) return false;
    return true;
  }
  // Sends values one every `gap` from another thread until StopStream.
  void Stream(std::chrono::milliseconds gap) {
    streaming_ = true;
    streamer_ = std::thread([this, gap] {
      while (streaming_ && SendLine(Next())) std::this_thread::sleep_for(gap);
    });
  }
  void StopStream() {
    streaming_ = false;
    if (streamer_.joinable()) streamer_.join();
  }
  // Every value sent so far, "vvvvv\r\n" each.
  const std::string& Sent() const { return sent_; }
  // Waits until the recorder has read every value sent: the terminal holds none unread.
  // (Polling the terminal's own end pushes on what is still between the two ends.)
  bool Taken() const {
    auto end = std::chrono::steady_clock::now() + 30s;
    pollfd unread{held_, POLLIN, 0};
    while (poll(&unread, 1, 0) != 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  // Values 19950 ... 20049 in turn: each within the 1 Hz gate of the one before.
  std::string Next() { return std::to_string(19950 + (sent_.size() / 7) % 100) + "\r\n"; }
  bool SendLine(const std::string& line) {
    for (size_t done = 0; done < line.size();) {
      ssize_t n = write(master_, line.data() + done, line.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN && (streaming_ || !streamer_.joinable())) {
        std::this_thread::sleep_for(1ms);  // the recorder reads it soon
      } else {
        return false;
      }
    }
    sent_ += line;
    return true;
  }

 private:
  std::string link_;
  std::string terminal_;
  int master_ = -1;
  int held_ = -1;  // the terminal's own end, which keeps its number taken
  std::string sent_;
  std::atomic<bool> streaming_{false};
  std::thread streamer_;
};

class RecordProgram : public ::testing::Test {
 protected:
  TempDir dir;
  std::string logs = dir.File("logs");

  RecordProgram() { std::filesystem::create_directory(logs); }

  std::vector<std::string> LogNames() const { return LogsIn(logs, false, false); }

 public:
  std::string ReadLog(const std::string& name) const {
    std::ifstream in(logs + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Waits until the logs hold `n` values (the header line may still be on its way).
  bool LoggedValues(size_t n) {
    return mqtttest::WaitFor([&] {
      size_t bytes = 0;
      for (const std::string& name : LogNames()) {
        std::string log = ReadLog(name);
        size_t header = log.find('\n');
        if (header != std::string::npos) bytes += log.size() - header - 1;
      }
      return bytes >= n * 7;
    });
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // The values of every log in the order they were written, header lines left out.
  // Each log has its marks file beside it.
  std::string Logged() const {
    std::string all;
    for (const std::string& name : LogsIn(logs)) {
      std::string log = ReadLog(name);
      EXPECT_EQ(log.compare(log.find(' ') + 9, 2, "\r\n"), 0) << name << ": no header line";
      all += log.substr(log.find('\n') + 1);
    }
    return all;
  }
};

// Each request to end (a service's stop, Ctrl+C, a closed terminal or ssh session)
// writes the log first.
TEST_F(RecordProgram, EveryStopSignalKeepsEveryAcceptedValue) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    for (auto& e : std::filesystem::directory_iterator(logs)) std::filesystem::remove(e.path());
    Device device(dir.File("meter"));
    Recorder rec({dir.File("meter"), "--dir", logs});
    ASSERT_TRUE(rec.WaitFor("recording from " + dir.File("meter"))) << rec.Err();
    ASSERT_TRUE(device.Send(30));
    ASSERT_TRUE(device.Taken()) << rec.Err();  // read, and most likely not yet on the disk
    device.Stream(2ms);
    // Lets the stream run a little, so that the signal comes in the middle of it; any
    // length will do.
    std::this_thread::sleep_for(100ms);
    rec.Signal(signal);
    EXPECT_EQ(rec.Wait(), 0) << rec.Err();
    device.StopStream();
    EXPECT_NE(rec.Err().find(" stopped\n"), std::string::npos) << rec.Err();
    // The first value after the start has no predecessor within 1 Hz and is not logged;
    // every one after it that was received is, whole and in order.
    std::string logged = Logged();
    EXPECT_GE(logged.size(), 29u * 7);
    EXPECT_EQ(logged.size() % 7, 0u);
    EXPECT_EQ(logged, device.Sent().substr(7, logged.size()));
  }
}

TEST_F(RecordProgram, ReconnectsWhenTheDeviceComesBackBehindItsName) {
  std::string link = dir.File("meter");
  Device device(link);
  Recorder rec({link, "--dir", logs});
  ASSERT_TRUE(rec.WaitFor("recording from " + link)) << rec.Err();
  ASSERT_TRUE(device.Send(3));
  ASSERT_TRUE(LoggedValues(2)) << rec.Err();
  device.Unplug();
  ASSERT_TRUE(rec.WaitFor("lost " + link)) << rec.Err();
  // Time for a try or two in vain: a try at a missing name leaves no trace to wait for.
  // On a slow machine there are fewer, and the test holds all the same.
  std::this_thread::sleep_for(1500ms);
  device.PlugIn();
  ASSERT_TRUE(rec.WaitFor(link + " back at")) << rec.Err();
  ASSERT_TRUE(device.Send(3));
  ASSERT_TRUE(LoggedValues(5)) << rec.Err();
  rec.Signal(SIGINT);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  ASSERT_GE(LogNames().size(), 2u) << rec.Err();
  EXPECT_EQ(Logged(), device.Sent().substr(7)) << rec.Err();
  std::string last = ReadLog(LogNames().back());
  EXPECT_EQ(last.substr(last.find('\n') + 1), device.Sent().substr(3 * 7));
}

const char* const kNotOpenedAgain =
    " closed; a pseudo-terminal is not opened again, since its number goes to the next "
    "terminal opened";

// The terminal that takes a lost one's number is left alone.
void ExpectLeftAlone(OtherTerminal& other) {
  std::string why;
  EXPECT_TRUE(other.LineUnchanged(why)) << why;
  EXPECT_TRUE(other.OwnerReads("my secret")) << "what its owner types reaches its owner";
}

// A pseudo-terminal named by its number: its loss ends the recording with one message and
// exit status 3, so that nothing (a service manager either) opens the number again.
TEST_F(RecordProgram, ABareTerminalsLossEndsTheRecording) {
  Device device(dir.File("meter"));
  const std::string terminal = device.Terminal();
  Recorder rec({terminal, "--dir", logs});
  ASSERT_TRUE(rec.WaitFor("recording from " + terminal)) << rec.Err();
  ASSERT_TRUE(device.Send(3));
  ASSERT_TRUE(LoggedValues(2)) << rec.Err();
  device.HangUp(true);
  EXPECT_EQ(rec.Wait(), 3) << rec.Err();
  const std::string why = "the other end of " + terminal + kNotOpenedAgain;
  EXPECT_EQ(Count(rec.Err(), why), 1) << rec.Err();
  EXPECT_EQ(rec.Err().find(" stopped\n"), std::string::npos) << "one message: " << rec.Err();
  OtherTerminal other;
  device.FreeNumber();
  if (!other.TakeNumber(terminal)) GTEST_SKIP() << terminal << " went to another terminal";
  ExpectLeftAlone(other);
  EXPECT_EQ(LogNames().size(), 1u);
  EXPECT_EQ(Logged(), device.Sent().substr(7));
}

// A link that still names the lost terminal is not followed; made anew, it is.
TEST_F(RecordProgram, ALinkLeftNamingTheLostTerminalIsNotFollowed) {
  std::string link = dir.File("meter");
  Device device(link);
  Recorder rec({link, "--dir", logs});
  ASSERT_TRUE(rec.WaitFor("recording from " + link)) << rec.Err();
  ASSERT_TRUE(device.Send(3));
  ASSERT_TRUE(LoggedValues(2)) << rec.Err();
  const std::string lost = device.Terminal();
  device.HangUp(true);
  ASSERT_TRUE(rec.WaitFor("lost " + link)) << rec.Err();
  OtherTerminal other;
  device.FreeNumber();
  if (!other.TakeNumber(lost)) GTEST_SKIP() << lost << " went to another terminal";
  ASSERT_TRUE(rec.WaitFor("not opening " + link + ": it leads to " + lost)) << rec.Err();
  ExpectLeftAlone(other);
  EXPECT_EQ(LogNames().size(), 1u) << "no new log";
  device.PlugIn();
  ASSERT_TRUE(rec.WaitFor(link + " back at")) << rec.Err();
  ASSERT_TRUE(device.Send(3));
  ASSERT_TRUE(LoggedValues(5)) << rec.Err();
  rec.Signal(SIGINT);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  EXPECT_EQ(Count(rec.Err(), "not opening"), 1) << rec.Err();
  EXPECT_EQ(LogNames().size(), 2u);
  EXPECT_EQ(Logged(), device.Sent().substr(7));
}

TEST_F(RecordProgram, BadStartsExitWithAClearMessage) {
  std::string plain = dir.File("plain"), fifo = dir.File("fifo");
  dir.Write("plain", "20000\r\n");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  std::string locked = dir.UnwritableFolder();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"/dev/no-such-tty", "--dir", logs},
       1,
       "cannot open the port /dev/no-such-tty (Error accessing specified device (Error: 2): "
       "No such file or directory)\n"},
      {{"/dev/null", "--dir", logs},
       1,
       "cannot open the port /dev/null (Invalid device handle, access denied (Error: -1): not "
       "a terminal device)\n"},
      {{plain, "--dir", logs}, 1, ": a regular file, not a terminal device)\n"},
      {{fifo, "--dir", logs}, 1, ": a FIFO, not a terminal device)\n"},
      {{"/dev/null", "--dir", dir.File("missing")},
       1,
       "tavrolin-record: cannot record into the folder " + dir.File("missing") +
           ": No such file or directory\n"},
      {{"/dev/null", "--dir", plain},
       1,
       "tavrolin-record: cannot record into the folder " + plain + ": Not a directory\n"},
      {{"/dev/null", "--bogus"},
       2,
       "tavrolin-record: unknown option --bogus\nUsage: tavrolin-record PORT [options]\n"
       "Try 'tavrolin-record --help' for more.\n"},
      {{}, 2, "tavrolin-record: no port given\n"},
      {{"--help"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Recorder rec(c.args);
    EXPECT_EQ(rec.Wait(), c.status);
    rec.WaitFor(c.message);
    EXPECT_NE(rec.Err().find(c.message), std::string::npos) << rec.Err();
    EXPECT_TRUE(LogNames().empty()) << "a port that did not open leaves no log";
  }
  if (locked.empty()) return;
  // A folder that takes no new file: the log is named, with the system's reason.
  Recorder rec({"/dev/null", "--dir", locked});
  EXPECT_EQ(rec.Wait(), 1);
  rec.WaitFor(")\n");
  EXPECT_NE(rec.Err().find("cannot create a log in the folder " + locked + " ("), std::string::npos)
      << rec.Err();
  EXPECT_EQ(rec.Err().find("Zugriff"), std::string::npos) << rec.Err();
}

// The name a log of this moment and the next seconds gets, as the recorder names it.
std::vector<std::string> NamesOfTheNextSeconds(int seconds) {
  std::vector<std::string> names;
  time_t now = time(nullptr);
  for (int k = 0; k < seconds; ++k) {
    time_t at = now + k;
    tm local{};
    localtime_r(&at, &local);
    char name[64];
    strftime(name, sizeof name, "NetzLog_%Y%m%d_%H%M%S.txt", &local);
    names.push_back(name);
  }
  return names;
}

// A log is only ever the recorder's own: never emptied, shared or removed when another
// file had the name, and the folder and port are the ones named at the start. Each case
// has a recorder of its own over a fresh folder.
class FileRules : public RecordProgram {
 public:
  void NameTakenInTheSameSecond();
  void SecondRecorderOnThePort();
  void TwoRecordersOneFolder();
  void FolderRemovedAndMadeAgain();
  void RelativePortAndFolder();
};

struct FileRule {
  const char* what;
  void (FileRules::*run)();
};

void PrintTo(const FileRule& rule, std::ostream* os) {
  *os << rule.what;
}

class FileRulesTable : public FileRules, public ::testing::WithParamInterface<FileRule> {};

TEST_P(FileRulesTable, Hold) {
  (this->*GetParam().run)();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileRulesTable,
    ::testing::Values(
        FileRule{"a name taken in the same second", &FileRules::NameTakenInTheSameSecond},
        FileRule{"a second recorder on the same port", &FileRules::SecondRecorderOnThePort},
        FileRule{"two recorders and one folder", &FileRules::TwoRecordersOneFolder},
        FileRule{"a folder removed and made again", &FileRules::FolderRemovedAndMadeAgain},
        FileRule{"a relative port and folder", &FileRules::RelativePortAndFolder}),
    CaseName());

void FileRules::NameTakenInTheSameSecond() {
  std::vector<std::string> taken = NamesOfTheNextSeconds(10);
  for (const std::string& name : taken) std::ofstream(logs + "/" + name) << "foreign\r\n";
  Device device(dir.File("meter"));
  Recorder rec({dir.File("meter"), "--dir", logs});
  ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
  ASSERT_TRUE(device.Send(10));
  ASSERT_TRUE(LoggedValues(9)) << rec.Err();
  rec.Signal(SIGTERM);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  for (const std::string& name : taken) EXPECT_EQ(ReadLog(name), "foreign\r\n") << name;
  std::vector<std::string> own;
  for (const std::string& name : LogNames())
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) own.push_back(name);
  ASSERT_EQ(own.size(), 1u) << rec.Err();
  EXPECT_EQ(own[0].substr(own[0].size() - 6), "_2.txt");
  std::string log = ReadLog(own[0]);
  EXPECT_EQ(log.substr(log.find('\n') + 1), device.Sent().substr(7));
}

void FileRules::SecondRecorderOnThePort() {
  Device device(dir.File("meter"));
  Recorder first({dir.File("meter"), "--dir", logs});
  ASSERT_TRUE(first.WaitFor("recording from")) << first.Err();
  ASSERT_TRUE(device.Send(10));
  Recorder second({dir.File("meter"), "--dir", logs});
  EXPECT_EQ(second.Wait(), 1) << second.Err();
  EXPECT_NE(second.Err().find("cannot open the port " + dir.File("meter")), std::string::npos)
      << second.Err();
  ASSERT_TRUE(device.Send(10));
  ASSERT_TRUE(LoggedValues(19)) << first.Err();
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  EXPECT_EQ(first.Err().find("no longer in its folder"), std::string::npos);
  EXPECT_EQ(Logged(), device.Sent().substr(7));
}

void FileRules::TwoRecordersOneFolder() {
  Device a(dir.File("meter-a")), b(dir.File("meter-b"));
  Recorder ra({dir.File("meter-a"), "--dir", logs});
  Recorder rb({dir.File("meter-b"), "--dir", logs});
  ASSERT_TRUE(ra.WaitFor("recording from")) << ra.Err();
  ASSERT_TRUE(rb.WaitFor("recording from")) << rb.Err();
  ASSERT_TRUE(a.Send(20));
  ASSERT_TRUE(b.Send(30));
  ASSERT_TRUE(LoggedValues(19 + 29)) << ra.Err() << rb.Err();
  ra.Signal(SIGTERM);
  rb.Signal(SIGTERM);
  EXPECT_EQ(ra.Wait(), 0) << ra.Err();
  EXPECT_EQ(rb.Wait(), 0) << rb.Err();
  // The first value opens the recorder's second log when it comes in another
  // second than the start; the values are the last log's.
  ASSERT_EQ(LogNames().size(), 2u) << ra.Err() << rb.Err();
  std::string la = ReadLog(LogNames()[0]), lb = ReadLog(LogNames()[1]);
  la = la.substr(la.find('\n') + 1);
  lb = lb.substr(lb.find('\n') + 1);
  if (la.size() > lb.size()) std::swap(la, lb);
  EXPECT_EQ(la, a.Sent().substr(7));
  EXPECT_EQ(lb, b.Sent().substr(7));
}

// While the folder is gone, each Tick tries a new log in vain and says nothing; that
// rule is the live core's own test, with its Ticks counted. Here the program tells the loss
// once, whatever tries its seconds made, and goes on once the folder is back.
void FileRules::FolderRemovedAndMadeAgain() {
  Device device(dir.File("meter"));
  Recorder rec({dir.File("meter"), "--dir", logs});
  ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
  ASSERT_TRUE(device.Send(10));
  ASSERT_TRUE(LoggedValues(9)) << rec.Err();
  std::filesystem::remove_all(logs);
  ASSERT_TRUE(device.Send(20));
  ASSERT_TRUE(rec.WaitFor("(the log is no longer in its folder)")) << rec.Err();
  std::filesystem::create_directory(logs);
  ASSERT_TRUE(rec.WaitFor("20 values could not be written between ")) << rec.Err();
  ASSERT_TRUE(device.Send(5));
  ASSERT_TRUE(LoggedValues(5)) << rec.Err();
  rec.Signal(SIGTERM);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  EXPECT_EQ(Logged(), device.Sent().substr(30 * 7)) << rec.Err();
  std::string err = rec.Err();
  EXPECT_EQ(err.find("(the log is no longer in its folder)"),
            err.rfind("(the log is no longer in its folder)"))
      << "said once\n"
      << err;
}

void FileRules::RelativePortAndFolder() {
  Device device(dir.File("meter"));
  Recorder rec({"meter", "--dir", "logs"}, dir.path.string());
  ASSERT_TRUE(rec.WaitFor("recording from " + dir.File("meter"))) << rec.Err();
  ASSERT_TRUE(device.Send(10));
  ASSERT_TRUE(LoggedValues(9)) << rec.Err();
  rec.Signal(SIGTERM);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  EXPECT_EQ(Logged(), device.Sent().substr(7)) << rec.Err();
}

// A limit on the size of files (ulimit -f) is a full disk to the recorder, not its end.
TEST_F(RecordProgram, AFileSizeLimitIsAFullDisk) {
  Device device(dir.File("meter"));
  Recorder rec({dir.File("meter"), "--dir", logs});
  ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
  rec.LimitFileSize(200);
  ASSERT_TRUE(device.Send(60));
  ASSERT_TRUE(rec.WaitFor("(disk full)")) << rec.Err();
  rec.LimitFileSize(RLIM_INFINITY);
  ASSERT_TRUE(rec.WaitFor("could not be written between")) << rec.Err();
  ASSERT_TRUE(device.Send(5));
  ASSERT_TRUE(device.Taken()) << rec.Err();
  rec.Signal(SIGTERM);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  std::string logged = Logged();
  EXPECT_EQ(logged.substr(logged.size() - 5 * 7), device.Sent().substr(device.Sent().size() - 35));
}

// A small file system of its own that the test fills and frees: where mounting is
// not permitted, the file-size stand-in of the live core's tests covers the rules.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& at) : at_(at) {
    std::filesystem::create_directories(at);
    if (mount("tavrolin-test", at.c_str(), "tmpfs", 0, "size=64k") == 0)
      mounted_ = true;
    else
      why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  // Takes what is left of it.
  void Fill() {
    std::ofstream filler(at_ + "/filler", std::ios::binary);
    std::string block(1024, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  void Free() { std::filesystem::remove(at_ + "/filler"); }

 private:
  std::string at_, why_;
  bool mounted_ = false;
};

TEST_F(RecordProgram, FullDiskCostsWholeValuesCountedOnce) {
  SmallDisk disk(logs);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.Why();
  Device device(dir.File("meter"));
  Recorder rec({dir.File("meter"), "--dir", logs});
  ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
  ASSERT_TRUE(device.Send(20));
  ASSERT_TRUE(LoggedValues(19)) << rec.Err();
  disk.Fill();
  ASSERT_TRUE(device.Send(700));  // more than the log's last page still takes
  ASSERT_TRUE(rec.WaitFor("cannot be written since")) << rec.Err();
  ASSERT_TRUE(device.Send(40));
  ASSERT_TRUE(device.Taken()) << rec.Err();
  // Time for a write or two in vain, which must not be told again: a write that fails
  // leaves no trace to wait for. On a slow machine there are fewer, and the test holds.
  std::this_thread::sleep_for(1500ms);
  disk.Free();
  ASSERT_TRUE(rec.WaitFor("could not be written between")) << rec.Err();
  ASSERT_TRUE(device.Send(20));
  ASSERT_TRUE(device.Taken()) << rec.Err();
  rec.Signal(SIGTERM);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  // One report of the failure, one of the loss, one new log after the gap (the first
  // value may open a new log too, when it comes in another second than the start); the
  // values before and after the gap are whole and in order, the number missing is the
  // number reported.
  std::string err = rec.Err();
  auto times = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(times("cannot be written since"), 1u) << err;
  EXPECT_EQ(times("could not be written between"), 1u) << err;
  EXPECT_EQ(times("after the gap"), 1u) << err;
  // The device's sequence jumps back up every 100 values: those are frequency events. A
  // clock that is not synchronised is told too.
  EXPECT_EQ(times("\n"), 5 + times("new log") - times("after the gap") + times("frequency event:") +
                             times(" clock "))
      << err;
  std::string logged = Logged();
  const std::string& sent = device.Sent();
  ASSERT_EQ(logged.size() % 7, 0u) << logged;
  size_t gapAt = 0;
  while (gapAt < logged.size() && logged.compare(gapAt, 7, sent, 7 + gapAt, 7) == 0) gapAt += 7;
  size_t after = logged.size() - gapAt;
  EXPECT_EQ(logged.substr(gapAt), sent.substr(sent.size() - after)) << err;
  size_t lost = (sent.size() - 7 - logged.size()) / 7;
  EXPECT_GT(lost, 0u);
  EXPECT_NE(err.find(" " + std::to_string(lost) + " values could not be written between "),
            std::string::npos)
      << err << "lost " << lost;
}

// Publishing to a real mosquitto broker that the test starts on a free port.
class RecordPublishing : public RecordProgram {
 protected:
  std::unique_ptr<mqtttest::TestBroker> broker;

  void SetUp() override {
    if (mqtttest::FindMosquitto().empty())
      GTEST_SKIP() << "The mosquitto broker is not installed (Debian package mosquitto); "
                      "the tests against a real broker do not run.";
    std::filesystem::create_directory(dir.File("broker"));
    broker = std::make_unique<mqtttest::TestBroker>(dir.File("broker"));
    ASSERT_TRUE(broker->Start()) << broker->Log();
  }
  std::string Broker() const { return "127.0.0.1:" + std::to_string(broker->port); }
  // The periods of the messages, as the device sent them: "vvvvv\r\n" each.
  static std::string Periods(const std::vector<mqtttest::Message>& messages) {
    std::string periods;
    for (const mqtttest::Message& m : messages) {
      size_t at = m.payload.find("\"period_us\":");
      periods += m.payload.substr(at + 12, 5) + "\r\n";
    }
    return periods;
  }
  // The same without the values that came again, for a sequence that only rises: after a
  // broker restart a value may arrive twice, so a count of messages can run ahead of the
  // values that have arrived.
  static std::string Once(const std::vector<mqtttest::Message>& messages) {
    std::string periods = Periods(messages), once;
    for (size_t at = 0; at < periods.size(); at += 7)
      if (once.empty() || periods.compare(at, 5, once, once.size() - 7, 5) > 0)
        once += periods.substr(at, 7);
    return once;
  }
};

TEST_F(RecordPublishing, EveryValueThroughABrokerRestart) {
  const std::string values = "rec/meter/frequency", status = "rec/meter/status";
  mqtttest::TestSubscriber sub(broker->port, {"rec/meter/#"}, "tavrolin-record-test");
  ASSERT_TRUE(sub.WaitSubscribed());
  Device device(dir.File("meter"));
  Recorder rec({dir.File("meter"), "--dir", logs, "--mqtt", Broker(), "--topic", "rec/meter"});
  ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
  ASSERT_TRUE(sub.WaitLast(status, "recording"));
  ASSERT_TRUE(device.Send(30));
  ASSERT_TRUE(sub.WaitCount(values, 29)) << rec.Err();

  broker->Stop();
  ASSERT_TRUE(rec.WaitFor("MQTT: the connection to the broker at " + Broker() + " was lost"))
      << rec.Err();
  ASSERT_TRUE(device.Send(20));
  ASSERT_TRUE(LoggedValues(49)) << rec.Err();
  ASSERT_TRUE(broker->Start()) << broker->Log();
  ASSERT_TRUE(rec.WaitFor("MQTT: publishing to the broker at " + Broker() +
                          " again; 0 values were dropped while it was away."))
      << rec.Err();
  auto arrived = [&] { return Once(sub.On(values)) == device.Sent().substr(7); };
  ASSERT_TRUE(mqtttest::WaitFor(arrived)) << Once(sub.On(values));
  ASSERT_TRUE(device.Send(5));
  ASSERT_TRUE(mqtttest::WaitFor(arrived)) << Once(sub.On(values));

  rec.Signal(SIGTERM);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  ASSERT_TRUE(sub.WaitLast(status, "offline"));
  std::vector<mqtttest::Message> states = sub.On(status);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[states.size() - 2].payload, "stopped");
  // Values the broker had not acknowledged when it went are sent again: each arrives, in
  // order, and some perhaps twice.
  EXPECT_EQ(Once(sub.On(values)), device.Sent().substr(7));
  EXPECT_EQ(Logged(), device.Sent().substr(7));
  EXPECT_EQ(Count(rec.Err(), "MQTT:"), 2) << rec.Err();  // the outage, then its end
}

// A second request to end while the first is being handled (a frozen broker holds the
// end up while the publisher waits for it) ends the program as cleanly as the first.
TEST_F(RecordPublishing, ASecondStopSignalWhileEndingEndsItCleanly) {
  const std::string status = "rec/meter/status";
  mqtttest::TestSubscriber sub(broker->port, {status});
  ASSERT_TRUE(sub.WaitSubscribed());
  Device device(dir.File("meter"));
  Recorder rec({dir.File("meter"), "--dir", logs, "--mqtt", Broker(), "--topic", "rec/meter"});
  ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
  ASSERT_TRUE(sub.WaitLast(status, "recording"));
  broker->Pause();
  ASSERT_TRUE(device.Send(10));
  ASSERT_TRUE(LoggedValues(9)) << rec.Err();
  rec.Signal(SIGTERM);
  ASSERT_TRUE(rec.WaitFor(" stopped\n")) << rec.Err();
  rec.Signal(SIGTERM);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  broker->Resume();
  EXPECT_NE(rec.Err().find("did not reach the broker"), std::string::npos) << rec.Err();
  EXPECT_EQ(Logged(), device.Sent().substr(7));
}

// The live grid analysis: the device's sequence jumps back up every 100 values, a rise of
// about 250 mHz, which is told on standard error and published once its minute has
// passed; the grid time is kept by the broker.
TEST_F(RecordPublishing, EventsAndGridTime) {
  mqtttest::TestSubscriber sub(broker->port, {"rec/meter/#", "homeassistant/#"});
  ASSERT_TRUE(sub.WaitSubscribed());
  Device device(dir.File("meter"));
  Recorder rec({dir.File("meter"), "--dir", logs, "--mqtt", Broker(), "--topic", "rec/meter",
                "--mqtt-discovery"});
  ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
  ASSERT_TRUE(device.Send(170));
  ASSERT_TRUE(sub.WaitCount("rec/meter/event", 1)) << rec.Err();
  const mqtttest::Message event = sub.On("rec/meter/event")[0];
  EXPECT_FALSE(event.retained);
  EXPECT_NE(event.payload.find("\"direction\":\"rise\",\"f_start_hz\":"), std::string::npos)
      << event.payload;
  EXPECT_TRUE(rec.WaitFor("frequency event: rise from ")) << rec.Err();
  ASSERT_TRUE(sub.WaitCount("rec/meter/gridtime", 1));
  EXPECT_NE(sub.Last("rec/meter/gridtime").find("\"deviation_s\":"), std::string::npos);
  EXPECT_TRUE(sub.WaitCount("homeassistant/sensor/rec_meter/gridtime/config", 1));
  EXPECT_TRUE(sub.WaitCount("homeassistant/sensor/rec_meter/event/config", 1));
  rec.Signal(SIGTERM);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  mqtttest::TestSubscriber late(broker->port, {"rec/meter/gridtime"});
  ASSERT_TRUE(late.WaitCount("rec/meter/gridtime", 1));
  EXPECT_TRUE(late.On("rec/meter/gridtime")[0].retained);
}

// The reason a recording ended by itself is its last state before "offline".
TEST_F(RecordPublishing, ABareTerminalsLossIsTheLastState) {
  const std::string status = "rec/meter/status";
  mqtttest::TestSubscriber sub(broker->port, {status});
  ASSERT_TRUE(sub.WaitSubscribed());
  Device device(dir.File("meter"));
  Recorder rec({device.Terminal(), "--dir", logs, "--mqtt", Broker(), "--topic", "rec/meter"});
  ASSERT_TRUE(sub.WaitLast(status, "recording")) << rec.Err();
  device.HangUp();
  EXPECT_EQ(rec.Wait(), 3) << rec.Err();
  ASSERT_TRUE(sub.WaitLast(status, "offline"));
  std::vector<mqtttest::Message> states = sub.On(status);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[states.size() - 2].payload,
            "stopped: the other end of " + device.Terminal() + kNotOpenedAgain);
}

TEST_F(RecordPublishing, LastWillWhenTheRecorderIsKilled) {
  mqtttest::TestSubscriber sub(broker->port, {"rec/meter/status"});
  ASSERT_TRUE(sub.WaitSubscribed());
  Device device(dir.File("meter"));
  Recorder rec({dir.File("meter"), "--dir", logs, "--mqtt", Broker(), "--topic", "rec/meter"});
  ASSERT_TRUE(sub.WaitLast("rec/meter/status", "recording")) << rec.Err();
  rec.Signal(SIGKILL);
  rec.Wait();
  ASSERT_TRUE(sub.WaitLast("rec/meter/status", "offline"));
  // The last will is retained: who subscribes later learns it too.
  mqtttest::TestSubscriber later(broker->port, {"rec/meter/status"});
  ASSERT_TRUE(later.WaitLast("rec/meter/status", "offline"));
  EXPECT_TRUE(later.On("rec/meter/status").back().retained);
}

// A broker that cannot be had, or options that cannot work: said once, and the recording
// is as without publishing.
TEST_F(RecordPublishing, RecordingUnaffectedWithoutABroker) {
  struct Case {
    std::vector<std::string> options;
    std::string line;
    std::string end;  // the last line about publishing, "" when none
  } cases[] = {
      {{"--mqtt", "broker.invalid"},
       "MQTT: no connection to the broker at broker.invalid:1883 (host name not found).",
       "MQTT: 29 values did not reach the broker at broker.invalid:1883 (dropped while it was "
       "away or too slow, or not acknowledged by the end).\n"},
      {{"--mqtt", Broker(), "--mqtt-user", "meter", "--mqtt-password-file", dir.File("nope")},
       "MQTT: the password file " + dir.File("nope") +
           " cannot be read. Recording without publishing.",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (auto& e : std::filesystem::directory_iterator(logs)) std::filesystem::remove(e.path());
    Device device(dir.File("meter"));
    std::vector<std::string> args{dir.File("meter"), "--dir", logs};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Recorder rec(args);
    ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
    ASSERT_TRUE(rec.WaitFor(c.line)) << rec.Err();
    ASSERT_TRUE(device.Send(30));
    ASSERT_TRUE(LoggedValues(29)) << rec.Err();
    rec.Signal(SIGTERM);
    EXPECT_EQ(rec.Wait(), 0) << rec.Err();
    EXPECT_EQ(Logged(), device.Sent().substr(7));
    EXPECT_EQ(Count(rec.Err(), "MQTT:"), c.end.empty() ? 1 : 2) << rec.Err();
    if (!c.end.empty()) {
      EXPECT_NE(rec.Err().find(c.end), std::string::npos) << rec.Err();
    }
  }
}

// Every value at its true time: a feeder notes when it sends each line (by the wall
// clock the recorder sees), and tavrolin-tool csv, reading the logs with their time
// marks, must place each value within 0.6 s of it, whatever the arrivals.
class TrueTime : public RecordProgram {
 public:
  struct Sent {
    std::string value;  // the period, as csv prints it
    int64_t utcMs;
  };
  // What the recorder's clock is ahead of the real one, s (faketime's offset).
  int64_t ahead = 0;
  std::vector<Sent> sent;
  std::chrono::steady_clock::time_point due = std::chrono::steady_clock::now();

  static int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  // Sends `line` once its moment has come, `gap` after the line before (the pattern
  // under test, not a wait for the recorder), and notes when.
  bool Line(Device& device, const std::string& line, std::chrono::milliseconds gap = 1000ms) {
    due += gap;
    std::this_thread::sleep_until(due);
    const int64_t at = NowMs() + ahead * 1000;
    if (!device.SendLine(line + "\r\n")) return false;
    sent.push_back({line, at});
    return true;
  }
  bool Values(Device& device, int n, std::chrono::milliseconds gap = 1000ms) {
    for (int i = 0; i < n; ++i) {
      std::string v = device.Next();
      if (!Line(device, v.substr(0, 5), gap)) return false;
    }
    return true;
  }
  void Restart() { due = std::chrono::steady_clock::now(); }

  // "2027-01-04T15:38:44.770+01:00" (milliseconds optional) as ms since 1970, UTC.
  static int64_t UtcMsOf(const std::string& iso) {
    int y, mo, d, h, mi, sec, ms = 0, oh, om;
    char sign;
    if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d.%d%c%d:%d", &y, &mo, &d, &h, &mi, &sec, &ms,
                    &sign, &oh, &om) != 10) {
      ms = 0;
      if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d%c%d:%d", &y, &mo, &d, &h, &mi, &sec, &sign,
                      &oh, &om) != 9)
        return INT64_MIN;
    }
    const int64_t yy = y - (mo <= 2);
    const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const int64_t yoe = yy - era * 400;
    const int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    const int64_t offset = (sign == '-' ? -1 : 1) * (oh * 60 + om);
    return ((days * 24 + h) * 60 + mi - offset) * 60000 + sec * 1000 + ms;
  }

  // csv's rows of all logs: each value's instant and period.
  std::vector<Sent> Placed(const std::vector<std::string>& env = {}) {
    std::string command;
    for (const std::string& e : env) command += e + " ";
    command += std::string(TAVROLIN_TOOL_EXE) + " csv";
    for (const std::string& log : LogsIn(logs, true)) command += " " + log;
    command += " 2>/dev/null";
    std::vector<Sent> rows;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return rows;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
      std::string row(line);
      const size_t a = row.find(','), b = row.find(',', a + 1);
      if (a == std::string::npos || b == std::string::npos || row.rfind("time", 0) == 0) continue;
      rows.push_back({row.substr(a + 1, b - a - 1), UtcMsOf(row.substr(0, a))});
    }
    pclose(out);
    return rows;
  }

  // Each value placed is one sent (the values not logged are passed over), and lies
  // within 0.6 s of its sending.
  void ExpectTrueTimes(const std::vector<Sent>& placed, size_t atLeast, const std::string& err) {
    std::string seen = "placed:";
    for (const Sent& p : placed) seen += " " + p.value;
    seen += "\nsent:";
    for (const Sent& s : sent) seen += " " + s.value;
    EXPECT_GE(placed.size(), atLeast) << seen << "\n" << err;
    std::vector<bool> used(sent.size());
    for (const Sent& p : placed) {
      size_t k = 0;
      while (k < sent.size() && (used[k] || sent[k].value != p.value)) ++k;
      ASSERT_LT(k, sent.size()) << "a value placed that was not sent: " << p.value << "\n" << err;
      used[k] = true;
      EXPECT_LE(std::llabs(p.utcMs - sent[k].utcMs), 600)
          << "value " << k + 1 << " (" << p.value << ") placed " << p.utcMs - sent[k].utcMs
          << " ms from its sending\n"
          << err;
    }
  }
};

struct ArrivalCase {
  const char* what;
  // Sends the pattern; the recorder has begun. Returns the fewest values to be placed.
  std::function<size_t(TrueTime&, Device&, Recorder&)> feed;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) {
  *os << c.what;
}

class Arrivals : public TrueTime, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(Arrivals, EveryValueAtItsTrueTime) {
  Device device(dir.File("meter"));
  Recorder rec({dir.File("meter"), "--dir", logs});
  ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
  Restart();
  const size_t atLeast = GetParam().feed(*this, device, rec);
  ASSERT_TRUE(device.Taken()) << rec.Err();
  rec.Signal(SIGTERM);
  ASSERT_EQ(rec.Wait(), 0) << rec.Err();
  ExpectTrueTimes(Placed(), atLeast, rec.Err());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Arrivals,
    ::testing::Values(ArrivalCase{"one line a second",
                                  [](TrueTime& t, Device& d, Recorder&) -> size_t {
                                    return t.Values(d, 12)
                                               ? 11
                                               : 0;  // the first has nothing to compare with
                                  }},
                      ArrivalCase{"undecodable lines and gate rejections",
                                  [](TrueTime& t, Device& d, Recorder&) -> size_t {
                                    bool ok = t.Values(d, 5) && t.Line(d, "2x000") &&
                                              t.Values(d, 5) && t.Line(d, "19607") &&
                                              t.Values(d, 5) && t.Line(d, "   ab") &&
                                              t.Values(d, 4);
                                    return ok ? 17 : 0;  // and the value after the jump
                                  }},
                      ArrivalCase{"a silence of 5 s",
                                  [](TrueTime& t, Device& d, Recorder&) -> size_t {
                                    bool ok =
                                        t.Values(d, 5) && t.Values(d, 1, 6000ms) && t.Values(d, 5);
                                    return ok ? 10 : 0;
                                  }},
                      // As 1.002 s apart for 350 lines, in 20.
                      ArrivalCase{"lines 1.035 s apart",
                                  [](TrueTime& t, Device& d, Recorder&) -> size_t {
                                    return t.Values(d, 20, 1035ms) ? 19 : 0;
                                  }},
                      ArrivalCase{"a full disk in the middle",
                                  [](TrueTime& t, Device& d, Recorder& r) -> size_t {
                                    if (!t.Values(d, 6)) return 0;
                                    r.LimitFileSize(1);  // the log's next write fails
                                    if (!t.Values(d, 4) || !r.WaitFor("(disk full)")) return 0;
                                    r.LimitFileSize(RLIM_INFINITY);
                                    if (!r.WaitFor("could not be written between")) return 0;
                                    t.Restart();
                                    return t.Values(d, 6) ? 10 : 0;
                                  }},
                      ArrivalCase{"a replug",
                                  [](TrueTime& t, Device& d, Recorder& r) -> size_t {
                                    // Each value read before the device goes.
                                    if (!t.Values(d, 5) || !d.Taken()) return 0;
                                    d.Unplug();
                                    if (!r.WaitFor("lost ")) return 0;
                                    d.PlugIn();
                                    if (!r.WaitFor(" back at")) return 0;
                                    t.Restart();
                                    return t.Values(d, 6) ? 10 : 0;
                                  }}),
    CaseName());

// The wall clock set while recording, under libfaketime (its offset in a file read at
// every look at the clock; the monotonic clock left alone): the step is told, the next
// value carries its new instant, the log ends when the step crosses midnight or goes
// back before its start, and every value lies at the time the clock gave when it came.
struct StepCase {
  const char* what;
  int64_t stepS;
  bool beforeMidnight;  // the clock starts an hour and a few seconds before it
  const char* told;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.what;
}

class FakeClockSteps : public TrueTime, public ::testing::WithParamInterface<StepCase> {
 protected:
  std::string clock = dir.File("clock");
  void SetAhead(int64_t seconds) {
    { std::ofstream(clock + ".new") << (seconds < 0 ? "" : "+") << seconds << "\n"; }
    std::filesystem::rename(clock + ".new", clock);  // whole at once
    ahead = seconds;
  }
};

// A recorder built with the address sanitizer takes a library loaded before its runtime.
std::string SanitizerOptions() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + std::string(given && *given ? std::string(given) + ":" : "") +
         "verify_asan_link_order=0";
}

TEST_P(FakeClockSteps, AreToldAndEveryValueKeepsItsTime) {
  const StepCase& c = GetParam();
  std::string lib;
  for (const char* arch : {"x86_64-linux-gnu", "aarch64-linux-gnu", "arm-linux-gnueabihf"}) {
    const std::string at = std::string("/usr/lib/") + arch + "/faketime/libfaketimeMT.so.1";
    if (std::filesystem::exists(at)) lib = at;
  }
  if (lib.empty()) GTEST_SKIP() << "libfaketime is missing (apt-get install faketime)";
  const int64_t now = NowMs() / 1000;
  SetAhead(c.beforeMidnight ? 86400 - now % 86400 - 3600 - 5 : 0);
  Device device(dir.File("meter"));
  Recorder rec(
      {dir.File("meter"), "--dir", logs}, "",
      {"LD_PRELOAD=" + lib, SanitizerOptions(), "FAKETIME_TIMESTAMP_FILE=" + clock,
       "FAKETIME_NO_CACHE=1", "FAKETIME_DONT_FAKE_MONOTONIC=1", "NO_FAKE_STAT=1", "TZ=UTC"});
  ASSERT_TRUE(rec.WaitFor("recording from")) << rec.Err();
  Restart();
  ASSERT_TRUE(Values(device, 6));
  ASSERT_TRUE(LoggedValues(5)) << rec.Err();  // each line read by the clock it was sent by
  SetAhead(ahead + c.stepS);
  ASSERT_TRUE(Values(device, 5));
  ASSERT_TRUE(device.Taken()) << rec.Err();
  ASSERT_TRUE(rec.WaitFor(c.told)) << rec.Err();
  rec.Signal(SIGTERM);
  ASSERT_EQ(rec.Wait(), 0) << rec.Err();
  EXPECT_EQ(Count(rec.Err(), "clock stepped"), 1) << rec.Err();
  const std::vector<std::string> names = LogsIn(logs);
  ASSERT_EQ(names.size(), 2u) << rec.Err();
  ExpectTrueTimes(Placed({"TZ=UTC"}), 10, rec.Err());
}

INSTANTIATE_TEST_SUITE_P(Table, FakeClockSteps,
                         ::testing::Values(StepCase{"forwards across midnight", 7200, true,
                                                    "clock stepped by +2 h 0 min 0.0 s"},
                                           StepCase{"backwards before the log began", -3600, false,
                                                    "clock stepped by -1 h 0 min 0.0 s"}),
                         CaseName());

}  // namespace
