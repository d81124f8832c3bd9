// Live recording end to end: a pseudo-terminal stands in for the device, the real
// window receives through the serial component and its event thread.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <utility>

#include "app/deferredmessages.h"
#include "app/image.h"
#include "app/stopsignals.h"
#include "serial/qthandover.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/otherterminal.h"
#include "tests/support/windowfixture.h"

namespace {

class Live : public WindowFixture {
 protected:
  TQtHandOver handOver;
  int master = -1;
  int held = -1;
  std::string slavePath;
  std::filesystem::path savedCwd = std::filesystem::current_path();

  Live() {
    SetHandOver(&handOver);
    std::filesystem::current_path(dir.path);  // the live log goes to the current folder
    int slave;
    char name[128];
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slavePath = name;
    held = slave;  // the window opens it by name; this end keeps its number taken
  }
  ~Live() override {
    if (form) form->close();
    form.reset();
    if (master >= 0) close(master);
    if (held >= 0) close(held);
    SetHandOver(nullptr);
    std::filesystem::current_path(savedCwd);
  }

  TForm1& CreateSerial() {
    TForm1& f = Create();
    f.SetOuterWidth(1100);
    f.SetOuterHeight(624);
    f.ComboPort->setEditText(QString::fromStdString(slavePath));
    return f;
  }
  // Starts recording as if values had been received today already: the next value is
  // compared with 50 Hz and no change of date is due.
  void StartPrimed() {
    form->StartButt->click();
    form->S.PrevFrequency = 50;
    form->Live.SetLastDate(plat::Date());
  }
  void At(int h, int m, int s, int day = 15) { clock.Set({2024, 3, day, h, m, s, 0}); }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Settle(int ms = 200) { QTest::qWait(ms); }
  // The device goes, and with it the name `link` leading to it, as the system removes
  // it: a node left behind could soon be another program's pseudo-terminal.
  void Unplug(const std::string& link = {}) {
    if (!link.empty()) std::filesystem::remove(link);
    close(master);
    master = -1;
  }
  // Another pseudo-terminal takes the place of the unplugged one behind `link`.
  void PlugInBehind(const std::string& link) {
    int slave;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    close(slave);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(name, link);
  }
  // Waits until the received field shows a line ending in `text`.
  bool Shown(const char* text) {
    return QTest::qWaitFor([&] { return form->EditRxData->text().endsWith(text); }, 30000);
  }
  std::string LogName(const char* stamp) { return std::string("NetzLog_") + stamp + ".txt"; }
};

TEST_F(Live, LinesReachFieldsChartAndLog) {
  TForm1& f = CreateSerial();
  f.StartButt->click();
  ASSERT_TRUE(f.Comm1.Enabled()) << (dialogs.messages.empty() ? "" : dialogs.messages[0]);
  EXPECT_EQ(f.StartButt->text(), "Stop");
  termios line{};  // the pseudo-terminal's two ends share the line the window set
  ASSERT_EQ(tcgetattr(master, &line), 0);
  EXPECT_EQ(cfgetispeed(&line), B4800);
  EXPECT_EQ(cfgetospeed(&line), B4800);
  Send("20000\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.EditRxData->text().isEmpty(); }, 30000));
  EXPECT_EQ(f.EditRxData->text(), "14:03:27 20000");
  EXPECT_EQ(f.EditFrequenz->text(), "50.000");
  EXPECT_EQ(f.EditXZeit->text(), "0.0575");
  EXPECT_EQ(f.EditDatum->text(), "15.03.2024");
  EXPECT_EQ(f.EditStartZeit->text(), "14:03:27");
  At(14, 6, 27);
  Send("20000\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.EditRxData->text() == "14:06:27 20000"; }, 30000));
  EXPECT_EQ(f.EditXZeit->text(), "0.1075");
  At(14, 36, 27);
  Send("20000\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.EditRxData->text() == "14:36:27 20000"; }, 30000));
  // The first value after program start is never drawn; the next two are a move and a
  // line, which the window shows at 50 Hz (row 271).
  EXPECT_EQ(f.Image1->Picture().pixel(300, 271), qRgb(255, 0, 0));
  f.StartButt->click();
  EXPECT_EQ(f.StartButt->text(), "Start");
  EXPECT_FALSE(f.Comm1.Enabled());
  EXPECT_EQ(dir.Read(LogName("20240315_140327")), "15.03.2024 14:03:27\r\n20000\r\n20000\r\n");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Live, DeviceThatDoesNotExist) {
  TForm1& f = CreateSerial();
  f.ComboPort->setEditText("/dev/no-such-tty");
  f.StartButt->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0],
            "Error accessing specified device (Error: 2) \n"
            "/dev/no-such-tty: No such file or directory");
  EXPECT_EQ(f.StartButt->text(), "Start");
  EXPECT_FALSE(f.Live.LogOpen());
  EXPECT_FALSE(std::filesystem::exists(dir.File(LogName("20240315_140327"))))
      << "a failed Start leaves no log";
  At(14, 5, 0);
  f.ComboPort->setEditText(QString::fromStdString(slavePath));
  f.StartButt->click();
  EXPECT_TRUE(std::filesystem::exists(dir.File(LogName("20240315_140500"))));
  EXPECT_TRUE(f.Comm1.Enabled());
}

// Another program holds the device: the box says so below the port's own text.
TEST_F(Live, DeviceInUseByAnotherProgram) {
  TForm1& f = CreateSerial();
  int other = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  f.StartButt->click();
  close(other);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "Error accessing specified device (Error: 16) \n" + slavePath +
                                     " is in use by another program");
  EXPECT_EQ(f.StartButt->text(), "Start");
  EXPECT_FALSE(f.Comm1.Enabled());
}

TEST_F(Live, ReceptionGoesOnWhileAnErrorBoxIsOpen) {
  TForm1& f = CreateSerial();
  StartPrimed();
  int boxes = 0;
  dialogs.onMessage = [&](const std::string&) {
    if (boxes++) return;
    // While nobody answers the first box, more lines and errors arrive.
    Send("20000\r\nabcde\r\nxyzzy\r\n19990\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.EditRxData->text().endsWith("19990"); }, 30000));
  };
  Send("12a45\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.messages.size() == 2; }, 30000));
  f.StartButt->click();
  EXPECT_EQ(dir.Read(LogName("20240315_140327")), "15.03.2024 14:03:27\r\n20000\r\n19990\r\n");
  EXPECT_EQ(
      dialogs.messages[1],
      "2 further errors while receiving; the last one:\n'xyzzy' ist kein gültiger Integerwert");
}

// A frequency event, once its minute has passed, is one line in the window's status.
TEST_F(Live, AFrequencyEventIsShownInTheStatus) {
  TForm1& f = CreateSerial();
  StartPrimed();
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "20000\r\n";
  for (int i = 0; i < 70; ++i) lines += "20040\r\n";  // 100 mHz down at once
  Send(lines);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return f.windowTitle().startsWith("Tavrolin - frequency event: drop"); }, 30000))
      << f.windowTitle().toStdString();
  EXPECT_EQ(f.windowTitle().toStdString().substr(0, 75),
            "Tavrolin - frequency event: drop from 50.000 Hz to 49.900 Hz (-99.8 mHz, at");
  EXPECT_EQ(f.EditFrequenz->text().trimmed().toStdString(), "49.900");
}

// The device is reached through a stable name (a symlink, as in /dev/serial/by-id):
// unplugged, the window waits for it without a box; plugged in again, it is another
// node behind the same name and recording goes on in a new log.
TEST_F(Live, DeviceUnpluggedWhileRecording) {
  std::string link = dir.File("meter");
  std::filesystem::create_symlink(slavePath, link);
  TForm1& f = CreateSerial();
  f.ComboPort->setEditText(QString::fromStdString(link));
  StartPrimed();
  Send("20000\r\n19990\r\n");
  ASSERT_TRUE(Shown("19990"));
  At(14, 3, 30);
  Unplug(link);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.Live.WaitingForDevice(); }, 30000));
  std::string waiting = "waiting for " + link + " since 14:03:30";
  EXPECT_EQ(f.windowTitle().toStdString(), "Tavrolin - " + waiting);
  EXPECT_EQ(f.EditRxData->text().toStdString(), waiting);
  EXPECT_EQ(f.StartButt->text(), "Stop");
  EXPECT_FALSE(f.Live.LogOpen());
  EXPECT_EQ(dir.Read(LogName("20240315_140327")), "15.03.2024 14:03:27\r\n20000\r\n19990\r\n");
  At(14, 3, 40);
  PlugInBehind(link);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.Comm1.Enabled(); }, 30000));
  EXPECT_EQ(f.windowTitle().toStdString(),
            "Tavrolin - " + link + " back at 14:03:40 after a loss at 14:03:30");
  Send("20010\r\n");
  ASSERT_TRUE(Shown("20010"));
  f.StartButt->click();
  EXPECT_EQ(f.StartButt->text(), "Start");
  EXPECT_EQ(f.windowTitle(), "Tavrolin");
  EXPECT_EQ(dir.Read(LogName("20240315_140340")), "15.03.2024 14:03:40\r\n20010\r\n");
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
}

TEST_F(Live, StopEndsTheWaitForTheDevice) {
  std::string link = dir.File("meter");
  std::filesystem::create_symlink(slavePath, link);
  TForm1& f = CreateSerial();
  f.ComboPort->setEditText(QString::fromStdString(link));
  StartPrimed();
  Unplug(link);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.Live.WaitingForDevice(); }, 30000));
  f.StartButt->click();
  EXPECT_EQ(f.StartButt->text(), "Start");
  EXPECT_FALSE(f.Live.Recording());
  EXPECT_EQ(f.windowTitle(), "Tavrolin");
  EXPECT_TRUE(dialogs.messages.empty());
}

// A pseudo-terminal named by its number: its loss ends the recording with the reason in
// the caption, and the terminal that takes the number next is left alone.
TEST_F(Live, ABareTerminalIsNotOpenedAgain) {
  TForm1& f = CreateSerial();
  StartPrimed();
  Send("20000\r\n");
  ASSERT_TRUE(Shown("20000"));
  Unplug();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Live.Recording(); }, 30000));
  const std::string why = "the other end of " + slavePath +
                          " closed; a pseudo-terminal is not opened again, since its number "
                          "goes to the next terminal opened";
  EXPECT_EQ(f.windowTitle().toStdString(), "Tavrolin - " + why);
  EXPECT_EQ(f.EditRxData->text().toStdString(), why);
  EXPECT_EQ(f.StartButt->text(), "Start");
  OtherTerminal other;
  close(std::exchange(held, -1));
  if (!other.TakeNumber(slavePath)) GTEST_SKIP() << slavePath << " went to another terminal";
  for (int i = 0; i < 3; ++i) f.Live.Tick();  // as its timer does each second
  std::string changed;
  EXPECT_TRUE(other.LineUnchanged(changed)) << changed;
  EXPECT_TRUE(other.OwnerReads("my secret"));
  EXPECT_EQ(f.StartButt->text(), "Start");
  EXPECT_FALSE(f.Comm1.Enabled());
  EXPECT_EQ(dir.Read(LogName("20240315_140327")), "15.03.2024 14:03:27\r\n20000\r\n");
  int logs = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path))
    logs +=
        e.path().filename().string().rfind("NetzLog_", 0) == 0 && e.path().extension() == ".txt";
  EXPECT_EQ(logs, 1) << "no new log";
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
}

// A disk that fills while recording: one box, then Stop or closing the window works at
// once, the log ends on a whole line and the settings are written.
class LiveFullDisk : public Live {
 protected:
  FileSizeLimit limit;

  TForm1& FillTheDisk() {
    TForm1& f = CreateSerial();
    StartPrimed();
    limit.Set(300);  // the log's header and 39 values; the settings file still fits
    std::string lines;
    for (int i = 0; i < 60; ++i) lines += "20000\r\n";
    Send(lines + "19990\r\n");
    EXPECT_TRUE(Shown("19990"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.messages.size() == 1; }, 30000));
    Settle(1200);  // a second or two of ticks and values while full
    Send("20000\r\n20000\r\n");
    EXPECT_TRUE(Shown("20000"));
    // Ticks that try the disk in vain leave no trace to wait for; on a slow machine there
    // are fewer, and the test holds all the same.
    Settle(1200);
    EXPECT_EQ(dialogs.messages.size(), 1u) << "told once";
    EXPECT_EQ(f.windowTitle(), "Tavrolin - log not written since 14:03:27: disk full");
    return f;
  }
  void ExpectWholeLines() {
    std::string log = dir.Read(LogName("20240315_140327"));
    ASSERT_GE(log.size(), 21u);
    std::string values = log.substr(21);
    EXPECT_EQ(values.size() % 7, 0u) << values;
    for (size_t at = 0; at + 7 <= values.size(); at += 7)
      EXPECT_TRUE(values.compare(at, 7, "20000\r\n") == 0 ||
                  values.compare(at, 7, "19990\r\n") == 0)
          << values.substr(at, 7);
  }
};

TEST_F(LiveFullDisk, StopWorksAndTellsTheLoss) {
  TForm1& f = FillTheDisk();
  f.StartButt->click();
  EXPECT_EQ(f.StartButt->text(), "Start");
  EXPECT_FALSE(f.Comm1.Enabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.messages.size() == 2; }, 30000));
  EXPECT_NE(dialogs.messages[1].find(
                "values could not be written between 14:03:27 and 14:03:27: disk full"),
            std::string::npos)
      << dialogs.messages[1];
  ExpectWholeLines();
  std::string ini = CloseAndDestroy();
  EXPECT_NE(ini.find("Port="), std::string::npos);
}

TEST_F(LiveFullDisk, ClosingTheWindowStillWritesTheSettings) {
  FillTheDisk();
  std::string ini = CloseAndDestroy();
  EXPECT_NE(ini.find("Port="), std::string::npos);
  ExpectWholeLines();
}

TEST_F(Live, ReplayDuringRecordingKeepsTheLog) {
  TForm1& f = CreateSerial();
  StartPrimed();
  Send("20000\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.EditRxData->text().endsWith("20000"); }, 30000));
  dir.Write("old.txt", "14.03.2024 10:00:00\r\n20000\r\n20000\r\n");
  f.RadioDatei->click();
  dialogs.fileAnswers.push_back(dir.File("old.txt"));
  f.StartButt->click();  // shows "Stop", but runs the replay in file mode
  EXPECT_TRUE(f.Comm1.Enabled());
  EXPECT_EQ(f.S.StartHour, 10);
  At(14, 4, 0);
  Send("19990\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.EditRxData->text().endsWith("19990"); }, 30000));
  f.RadioSeriell->click();
  f.StartButt->click();
  EXPECT_EQ(dir.Read(LogName("20240315_140327")), "15.03.2024 14:03:27\r\n20000\r\n19990\r\n");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Live, BacklogLargerThanTheReadBufferIsReadInTurns) {
  TForm1& f = CreateSerial();
  StartPrimed();
  // All of it is written before the window handles any of it, so more than a buffer's
  // worth (4096 bytes) is waiting at the first notification.
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "20000\r\n";
  Send(lines + "19990\r\n");
  ASSERT_TRUE(Shown("19990"));
  f.StartButt->click();
  std::string log = dir.Read(LogName("20240315_140327"));
  EXPECT_EQ(log.size(), 21u + 1001 * 7);
}

// A request to end the program closes the window as its close button does: every value
// received is in the log, the log is closed, and the settings are written.
class LiveStopSignal : public Live, public ::testing::WithParamInterface<int> {};

TEST_P(LiveStopSignal, ClosesTheWindowAsItsCloseButtonDoes) {
  TForm1& f = CreateSerial();
  CloseOnStopSignals(f);
  f.show();
  StartPrimed();
  std::string lines, expected = "15.03.2024 14:03:27\r\n";
  for (int i = 0; i < 30; ++i) {
    lines += std::to_string(19990 + i) + "\r\n";
    expected += std::to_string(19990 + i) + "\r\n";
  }
  Send(lines);
  ASSERT_TRUE(Shown("20019"));
  ASSERT_EQ(kill(getpid(), GetParam()), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 30000));
  EXPECT_FALSE(f.Comm1.Enabled());
  form.reset();  // as the program does once its loop has ended
  Form1 = nullptr;
  EXPECT_EQ(dir.Read(LogName("20240315_140327")), expected);
  EXPECT_NE(dir.Read("Tavrolin.Ini").find("Serial=1"), std::string::npos);
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
}

INSTANTIATE_TEST_SUITE_P(Signals, LiveStopSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST_F(Live, ClosingTheWindowEndsRecordingThenWritesSettings) {
  TForm1& f = CreateSerial();
  StartPrimed();
  Send("20000\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.EditRxData->text().endsWith("20000"); }, 30000));
  std::string ini = CloseAndDestroy();
  EXPECT_EQ(dir.Read(LogName("20240315_140327")), "15.03.2024 14:03:27\r\n20000\r\n");
  EXPECT_NE(ini.find("Port=0"), std::string::npos);
}

}  // namespace
