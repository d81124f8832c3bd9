#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cfloat>
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

#include "app/settingsplace.h"
#include "app/spinedit.h"
#include "app/windowbounds.h"
#include "tests/support/casename.h"
#include "tests/support/fifo.h"
#include "tests/support/windowfixture.h"

namespace {

using Settings = WindowFixture;
using ::testing::StartsWith;

// The width is the test's screen's: the controls need more.
const char kFromScratch[] =
    "[Com]\r\nPort=0\r\n[Values]\r\nXMax=2\r\nSerial=1\r\nFile=0\r\nTop=10\r\nLeft=10\r\n"
    "Width=800\r\nHeight=300\r\nYMin=49.5\r\nYMax=50.5\r\n";

TEST_F(Settings, FileCreatedFromScratch) {
  Create();
  EXPECT_EQ(CloseAndDestroy(), kFromScratch);
}

TEST_F(Settings, FileCreatedFromScratchWithCommaSeparator) {
  plat::SetDecimalSeparator(',');
  Create();
  std::string expected = kFromScratch;
  expected.replace(expected.find("49.5"), 4, "49,5");
  expected.replace(expected.find("50.5"), 4, "50,5");
  EXPECT_EQ(CloseAndDestroy(), expected);
}

struct ReadCase {
  const char* what;
  const char* ini;
  int port;           // ComboPort's selected entry
  const char* combo;  // its text
  const char* xmax;   // SpinEditXMax's text
  bool serial, file;
  double ymin, ymax;
  const char* writtenBack;  // lines the file holds afterwards
};

const ReadCase kReadCases[] = {
    {"defaults", "", 0, "Com1", "2", true, false, 49.5, 50.5, "Port=0"},
    {"port 3", "[Com]\nPort=3\n", 3, "Com4", "2", true, false, 49.5, 50.5, "Port=3"},
    {"port -1", "[Com]\nPort=-1\n", -1, "Com1", "2", true, false, 49.5, 50.5, "Port=-1"},
    {"port 12", "[Com]\nPort=12\n", -1, "Com1", "2", true, false, 49.5, 50.5, "Port=-1"},
    {"xmax 0", "[Values]\nXMax=0\n", 0, "Com1", "1", true, false, 49.5, 50.5, "XMax=1"},
    {"xmax 80", "[Values]\nXMax=80\n", 0, "Com1", "50", true, false, 49.5, 50.5, "XMax=50"},
    {"xmax abc", "[Values]\nXMax=abc\n", 0, "Com1", "2", true, false, 49.5, 50.5, "XMax=2"},
    {"xmax 0x10", "[Values]\nXMax=0x10\n", 0, "Com1", "16", true, false, 49.5, 50.5, "XMax=16"},
    {"xmax $0A", "[values]\nxmax= $0A\n", 0, "Com1", "10", true, false, 49.5, 50.5, "xmax=10"},
    {"both modes", "[Values]\nSerial=1\nFile=1\n", 0, "Com1", "2", false, true, 49.5, 50.5,
     "File=1"},
    {"no mode", "[Values]\nSerial=0\nFile=0\n", 0, "Com1", "2", false, false, 49.5, 50.5,
     "Serial=0"},
    {"file only", "[Values]\nSerial=0\nFile=1\n", 0, "Com1", "2", false, true, 49.5, 50.5,
     "Serial=0"},
    {"serial yes", "[Values]\nSerial=yes\n", 0, "Com1", "2", true, false, 49.5, 50.5, "Serial=1"},
    {"comma decimal", "[Values]\nYMin=49,8\n", 0, "Com1", "2", true, false, 49.5, 50.5,
     "YMin=49.5"},
    {"inverted range", "[Values]\nYMin=50.5\nYMax=49.5\n", 0, "Com1", "2", true, false, 50.5, 49.5,
     "YMin=50.5"},
    {"empty value", "[Values]\nYMax=\n", 0, "Com1", "2", true, false, 49.5, 50.5, "YMax=50.5"},
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.what;
}

class SettingsRead : public WindowFixture, public ::testing::WithParamInterface<ReadCase> {};

std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  return s;
}

TEST_P(SettingsRead, AppliedAndWrittenBack) {
  const ReadCase& c = GetParam();
  TForm1& f = Create(c.ini);
  EXPECT_EQ(f.ComboPortItemIndex(), c.port);
  EXPECT_EQ(f.ComboPort->currentText().toStdString(), c.combo);
  EXPECT_EQ(f.SpinEditXMax->Text().toStdString(), c.xmax);
  EXPECT_EQ(f.S.XMax, std::stoi(c.xmax));
  EXPECT_EQ(f.RadioSeriell->isChecked(), c.serial);
  EXPECT_EQ(f.RadioDatei->isChecked(), c.file);
  EXPECT_EQ(f.S.YMin, c.ymin);
  EXPECT_EQ(f.S.YMax, c.ymax);
  std::string ini = Lower(CloseAndDestroy());
  EXPECT_NE(ini.find(Lower(c.writtenBack)), std::string::npos) << ini;
  EXPECT_TRUE(dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsRead, ::testing::ValuesIn(kReadCases), CaseName());

// A device typed into the port field is kept as Device beside Port (which keeps its
// meaning for older versions) and shown at the next start.
TEST_F(Settings, TypedDeviceIsShownAtTheNextStart) {
  TForm1& f = Create();
  f.ComboPort->lineEdit()->selectAll();
  QTest::keyClicks(f.ComboPort->lineEdit(), "/dev/ttyUSB0");
  EXPECT_THAT(CloseAndDestroy(), StartsWith("[Com]\r\nPort=-1\r\nDevice=/dev/ttyUSB0\r\n["));
  TForm1& g = Create();
  EXPECT_EQ(g.ComboPort->currentText(), "/dev/ttyUSB0");
  EXPECT_EQ(g.ComboPortItemIndex(), -1);
  g.ComboPort->setCurrentIndex(2);  // Com3 chosen: Device follows, so it never goes stale
  emit g.ComboPort->activated(2);
  EXPECT_THAT(CloseAndDestroy(), StartsWith("[Com]\r\nPort=2\r\nDevice=Com3\r\n["));
  EXPECT_EQ(Create().ComboPort->currentText(), "Com3");
}

struct DeviceCase {
  const char* what;
  const char* ini;
  int port;
  const char* shown;
};

TEST_F(Settings, DeviceIsShownOnlyWhereNoComPortIsSelected) {
  const DeviceCase cases[] = {
      {"device alone", "[Com]\nDevice=/dev/ttyACM0\n", 0, "Com1"},  // Port's default, 0, holds
      {"port -1", "[Com]\nPort=-1\nDevice=/dev/ttyACM0\n", -1, "/dev/ttyACM0"},
      {"port beyond Com9", "[Com]\nPort=12\nDevice=/dev/ttyACM0\n", -1, "/dev/ttyACM0"},
      {"port of an older version", "[Com]\nPort=3\nDevice=/dev/ttyACM0\n", 3, "Com4"},
      {"empty device", "[Com]\nPort=-1\nDevice=\n", -1, "Com1"},
  };
  for (const DeviceCase& c : cases) {
    TForm1& f = Create(c.ini);
    EXPECT_EQ(f.ComboPortItemIndex(), c.port) << c.what;
    EXPECT_EQ(f.ComboPort->currentText().toStdString(), c.shown) << c.what;
    CloseAndDestroy();
  }
}

// The list offers the system's serial devices after Com1 ... Com9, looked up again each
// time it drops down; one chosen from it is kept as Device (Port numbers only the Com
// ports).
TEST_F(Settings, PortListOffersTheSystemsDevices) {
  std::filesystem::create_directories(dir.path / "dev" / "serial" / "by-id");
  for (const char* name : {"dev/ttyUSB0", "dev/ttyS0", "dev/serial/by-id/usb-Meter-port0"})
    dir.Write(name, "");
  TForm1& f = Create();
  f.ComboPort->SetDeviceFolder(dir.File("dev"));
  auto items = [&] {
    QStringList list;
    for (int i = 0; i < f.ComboPort->count(); ++i) list << f.ComboPort->itemText(i);
    return list.join(",").toStdString();
  };
  const std::string com = "Com1,Com2,Com3,Com4,Com5,Com6,Com7,Com8,Com9";
  const std::string byId = dir.File("dev/serial/by-id/usb-Meter-port0");
  EXPECT_EQ(items(), com + "," + byId + "," + dir.File("dev/ttyUSB0"));
  f.show();
  dir.Write("dev/ttyACM0", "");  // plugged in meanwhile
  f.ComboPort->showPopup();
  f.ComboPort->hidePopup();
  EXPECT_EQ(items(),
            com + "," + byId + "," + dir.File("dev/ttyUSB0") + "," + dir.File("dev/ttyACM0"));
  EXPECT_EQ(f.ComboPort->currentText(), "Com1");  // the field stays as it was
  EXPECT_GT(f.ComboPort->view()->minimumWidth(),
            f.ComboPort->fontMetrics().horizontalAdvance(QString::fromStdString(byId)));
  f.ComboPort->setCurrentIndex(9);
  emit f.ComboPort->activated(9);
  EXPECT_EQ(f.ComboPort->currentText().toStdString(), byId);
  EXPECT_THAT(CloseAndDestroy(), StartsWith("[Com]\r\nPort=-1\r\nDevice=" + byId + "\r\n["));
  EXPECT_EQ(Create().ComboPort->currentText().toStdString(), byId);
}

TEST_F(Settings, WindowBoundsReadAndWrittenBack) {
  TForm1& f = Create("[Values]\r\nTop=40\r\nLeft=-20\r\nWidth=150\r\nHeight=90\r\n");
  EXPECT_EQ(f.OuterBounds(), QRect(-20, 40, 150, 90));
  std::string ini = CloseAndDestroy();
  for (const char* line : {"Top=40\r\n", "Left=-20\r\n", "Width=150\r\n", "Height=90\r\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line;
}

// Hostile window bounds on the offscreen platform's one screen (800 x 800 at 0, 0): the
// bounds the window takes (outer bounds; before the window is shown it has no frame)
// are written back, and the window they give is mapped with its title bar on the screen.
struct BoundsCase {
  const char* what;
  const char* ini;
  QRect bounds;
};

constexpr int kMinW = kMinClientSize.width(), kMinH = kMinClientSize.height();

const BoundsCase kBoundsCases[] = {
    {"first start: as wide as the screen, short of the controls' width", "", {10, 10, 800, 300}},
    {"a stored size is used as it is", "Width=600\nHeight=300", {10, 10, 600, 300}},
    {"width -5", "Width=-5", {10, 10, kMinW, 300}},
    {"height 0", "Width=600\nHeight=0", {10, 10, 600, kMinH}},
    {"width and height 1", "Width=1\nHeight=1", {10, 10, kMinW, kMinH}},
    {"the smallest size stays", "Width=120\nHeight=40", {10, 10, 120, 40}},
    {"one below the smallest", "Width=119\nHeight=39", {10, 10, kMinW, kMinH}},
    {"partly off the screen stays", "Left=-20\nTop=40\nWidth=150\nHeight=90", {-20, 40, 150, 90}},
    {"title bar one pixel on the screen", "Left=799\nTop=-19\nWidth=600", {799, -19, 600, 300}},
    {"title bar just above the screen", "Left=100\nTop=-20\nWidth=600", {100, 0, 600, 300}},
    {"title bar just beside the screen", "Left=800\nWidth=600", {200, 10, 600, 300}},
    {"monitor gone to the upper right", "Left=99999\nTop=-99999\nWidth=600", {200, 0, 600, 300}},
    {"monitor gone to the lower left", "Left=-99999\nTop=99999\nWidth=600", {0, 500, 600, 300}},
    {"as large as the screen", "Left=0\nTop=0\nWidth=800\nHeight=800", {0, 0, 800, 800}},
    {"larger than the screen", "Width=99999\nHeight=99999", {10, 10, 800, 800}},
    {"larger than the screen, off it", "Left=5000\nWidth=1000\nHeight=900", {0, 0, 800, 800}},
    {"ends of the integer range",
     "Left=2147483647\nTop=-2147483648\nWidth=-2147483648\nHeight=-2147483648",
     {800 - kMinW, 0, kMinW, kMinH}},
};

void PrintTo(const BoundsCase& c, std::ostream* os) {
  *os << c.what;
}

class HostileBounds : public WindowFixture, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(HostileBounds, WindowCanBeSeenAndItsBoundsAreWrittenBack) {
  const BoundsCase& c = GetParam();
  const QRect& b = c.bounds;
  EXPECT_EQ(Create("[Values]\n" + std::string(c.ini) + "\n").OuterBounds(), b);
  std::string ini = CloseAndDestroy();
  for (std::string line :
       {"Left=" + std::to_string(b.left()), "Top=" + std::to_string(b.top()),
        "Width=" + std::to_string(b.width()), "Height=" + std::to_string(b.height())})
    EXPECT_NE(ini.find(line + "\n"), std::string::npos) << line << " in\n" << ini;
  // The next start, from what was written.
  TForm1& f = Create();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f)) << "the window was never mapped";
  QRect title(f.frameGeometry().topLeft(), QSize(f.frameGeometry().width(), 20));
  EXPECT_TRUE(f.screen()->geometry().intersects(title));
}

INSTANTIATE_TEST_SUITE_P(Table, HostileBounds, ::testing::ValuesIn(kBoundsCases), CaseName());

// Hostile settings files: what the window takes from them, that its chart is drawn with
// no more lines than it has pixels for, what is written back, and that the next start
// reads that again.
std::string Utf16(const std::string& text) {
  std::string bytes = "\xFF\xFE";
  for (char c : text) bytes += std::string{c, '\0'};
  return bytes;
}

struct HostileCase {
  const char* what;
  std::string ini;
  const char* xmax;  // SpinEditXMax's text
  double ymin, ymax;
  int top;
  std::string writtenBack;  // bytes the file holds afterwards
};

const HostileCase kHostileCases[] = {
    {"range of 1e15 each way", "[Values]\r\nYMin=-1e15\r\nYMax=1e15\r\n", "2", -1e15, 1e15, 10,
     "YMin=-1E15\r\nYMax=1E15\r\n"},
    {"0 to 1000 Hz", "[Values]\r\nYMin=0\r\nYMax=1000\r\n", "2", 0, 1000, 10, "YMax=1000\r\n"},
    {"the lowest double", "[Values]\r\nYMin=-1.7976931348623157e308\r\n", "2", -DBL_MAX, 50.5, 10,
     "YMin=-1.7976931348623157E308\r\n"},
    {"CR only", "[Values]\rXMax=7\rTop=20\r", "7", 49.5, 50.5, 20, "[Values]\rXMax=7\rTop=20\r"},
    {"a CR inside a CR LF line", "[Values]\r\nXMax=5\rTop=6\r\n", "5", 49.5, 50.5, 6,
     "XMax=5\rTop=6\r\n"},
    {"UTF-16LE with its mark", Utf16("[Values]\r\nXMax=7\r\nTop=20\r\n"), "7", 49.5, 50.5, 20,
     Utf16("[Values]\r\nXMax=7\r\nTop=20\r\n")},
};

void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.what;
}

class HostileSettings : public WindowFixture, public ::testing::WithParamInterface<HostileCase> {
 protected:
  void ExpectTaken(TForm1& f, const HostileCase& c) {
    EXPECT_EQ(f.SpinEditXMax->Text().toStdString(), c.xmax);
    EXPECT_EQ(f.S.YMin, c.ymin);
    EXPECT_EQ(f.S.YMax, c.ymax);
    EXPECT_EQ(f.OuterBounds().top(), c.top);
  }
};

TEST_P(HostileSettings, TakenDrawnAndWrittenBackSoThatTheyReadAgain) {
  const HostileCase& c = GetParam();
  TForm1& f = Create(c.ini);
  ExpectTaken(f, c);
  f.SetValues();  // the chart a Start draws
  ASSERT_TRUE(f.S.ChartBmp);
  const chart::TBitmap& chart = *f.S.ChartBmp;
  EXPECT_LE(chart.Canvas().LinesDrawn(), uint64_t(2 * (chart.Width() + chart.Height())));
  const std::string written = CloseAndDestroy();
  EXPECT_NE(written.find(c.writtenBack), std::string::npos) << written;
  ExpectTaken(Create(), c);
  EXPECT_TRUE(dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSettings, ::testing::ValuesIn(kHostileCases), CaseName());

// A settings file that is a FIFO would hold the start up until some writer came: it reads
// as missing, and the write at close says why it failed.
TEST_F(Settings, FifoAsSettingsFileIsNotWaitedFor) {
  std::string why;
  if (!MakeFifo(dir.File("Tavrolin.Ini"), why)) GTEST_SKIP() << why;
  FifoUnblocker guard(dir.File("Tavrolin.Ini"));
  TForm1& f = Create();
  EXPECT_EQ(f.OuterBounds(), QRect(10, 10, 800, 300));  // the first start's
  f.close();
  form.reset();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "nach " + dir.File("Tavrolin.Ini") +
                                     " kann nicht geschrieben werden (keine reguläre Datei)");
  EXPECT_FALSE(guard.Unblocked());
}

TEST_F(Settings, DraggedToTheSmallestSizeItStaysThere) {
  // The window's minimum size is what a drag stops at; the frame is known once shown.
  TForm1& f = Create();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.resize(1, 1);  // as far as the window lets a drag go
  EXPECT_EQ(f.size(), kMinClientSize);
  QRect dragged = f.frameGeometry();
  CloseAndDestroy();
  TForm1& again = Create();
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  // The bounds are applied again once the frame is known.
  EXPECT_TRUE(QTest::qWaitFor([&] { return again.frameGeometry() == dragged; }, 30000));
  EXPECT_EQ(again.frameGeometry(), dragged);
  EXPECT_EQ(again.size(), kMinClientSize);
}

TEST_F(Settings, CommentsAndUnknownKeysSurvive) {
  const std::string before =
      "; Tavrolin settings\r\n[Other]\r\nKey=Value\r\n\r\n[values]\r\nxmax=7\r\nColour=blue\r\n"
      "[Com]\r\nport=2\r\n";
  Create(before);
  std::string after = CloseAndDestroy();
  EXPECT_EQ(after.rfind("; Tavrolin settings\r\n[Other]\r\nKey=Value\r\n\r\n[values]\r\nxmax=7\r\n"
                        "Colour=blue\r\n",
                        0),
            0u)
      << after;
  EXPECT_NE(after.find("[Com]\r\nport=2\r\n"), std::string::npos) << after;
}

TEST_F(Settings, StoredXMaxOtherThanFiveRaisesChangeEvent) {
  // The change event runs in the designed file mode and sets PenUp; 5 is the designed
  // value, so it raises none.
  EXPECT_TRUE(Create("[Values]\nXMax=7\n").S.PenUp);
  form.reset();
  EXPECT_FALSE(Create("[Values]\nXMax=5\n").S.PenUp);
}

TEST_F(Settings, UnwritableFolderIsReported) {
  form2 = std::make_unique<TForm2>();
  Form2 = form2.get();
  std::string missing = dir.File("gone/");
  form = std::make_unique<TForm1>(missing);
  form.reset();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "nach " + missing + "Tavrolin.Ini kann nicht geschrieben werden");
}

// The installed window keeps its settings in the user's configuration folder, made when
// missing. (The folder given stands in for the program's: one under /usr that is not
// there, so that nothing can be written beside it.)
TEST_F(Settings, InstalledProgramKeepsThemInTheUsersConfigurationFolder) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string before = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
  form2 = std::make_unique<TForm2>();
  Form2 = form2.get();
  form = std::make_unique<TForm1>("/usr/lib/tavrolin-not-installed-here/bin");
  EXPECT_EQ(form->SettingsDir, dir.File("config") + "/tavrolin/");
  form->SpinEditXMax->SetValue(7);
  form.reset();
  if (saved)
    setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_NE(dir.Read("config/tavrolin/Tavrolin.Ini").find("XMax=7"), std::string::npos);
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
}

}  // namespace

namespace {

// A copy run from a folder of its own keeps its settings beside itself; the installed
// program, in a system folder (even one root may write to) or a folder the user cannot
// write, in the user's configuration folder.
TEST(SettingsPlace, NextToTheExecutableUnlessItIsInstalled) {
  struct Case {
    const char* exeDir;
    bool writable;
    const char* config;
    const char* folder;
  } cases[] = {
      {"/opt/tavrolin/", true, "/home/u/.config", "/opt/tavrolin/"},
      {"/usr/bin/", false, "/home/u/.config", "/home/u/.config/tavrolin/"},
      {"/usr/bin/", false, "/home/u/.config/", "/home/u/.config/tavrolin/"},
      {"/usr/bin/", false, "", "/usr/bin/"},  // nowhere else to go: the write reports why
      {"/usr/bin/", true, "/root/.config", "/root/.config/tavrolin/"},  // run as root
      {"/usr/local/bin/", true, "/home/u/.config", "/home/u/.config/tavrolin/"},
      {"/bin/", true, "/cfg", "/cfg/tavrolin/"},
      {"/sbin/", true, "/cfg", "/cfg/tavrolin/"},
      {"/home/u/tavrolin/", true, "/home/u/.config", "/home/u/tavrolin/"},
      {"/home/u/tavrolin/", false, "/home/u/.config", "/home/u/.config/tavrolin/"},
      {"/usrlocal/", true, "/home/u/.config", "/usrlocal/"},
      {"/home/u/usr/", true, "/home/u/.config", "/home/u/usr/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SettingsFolder(c.exeDir, c.writable, c.config), c.folder) << c.exeDir << c.config;
}

}  // namespace
