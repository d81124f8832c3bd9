// The tool's image against the window's: the same log replayed in the real window
// (offscreen) and saved with Save bmp, and rendered by the tool with the same settings,
// must be the same file byte for byte; the PNGs must hold the same colour indices.
#include <QImage>
#include <QPushButton>

#include <cmath>
#include <random>

#include "app/image.h"
#include "app/spinedit.h"
#include "tests/cli/toolrun.h"
#include "tests/support/windowfixture.h"
#include "tools/cli/console.h"

namespace {

std::string Log(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// A slow wander around 50 Hz with a dip, `seconds` values after `header`.
std::string Wander(const std::string& header, int seconds) {
  std::string text = header.empty() ? "" : header + "\r\n";
  std::mt19937 rng(11);
  std::normal_distribution<double> step(0, 0.0008);
  double f = 50;
  char line[16];
  for (int i = 0; i < seconds; ++i) {
    f += step(rng) - (f - 50) * 0.002 - (i % 7200 == 3600 ? 0.3 : 0);
    std::snprintf(line, sizeof line, "%05ld\r\n", std::lround(1e6 / f));
    text += line;
  }
  return text;
}

struct Case {
  const char* name;
  std::string log;
  int xmax, offset;
  double ymin, ymax;
  int width, height;
  const char* start;  // answered in the start-time dialog, and given as --start
};

// An inverted frequency range, which the window draws as its settings say, is refused by
// the tool (Tool.WrongCommandLines).
std::vector<Case> Cases() {
  const std::string three = Log({"15.03.2024 14:03:27", "20000", "20000", "20000"});
  return {
      {"header", three, 5, 0, 49.5, 50.5, 1100, 562, nullptr},
      {"offset3", three, 5, 3, 49.5, 50.5, 1100, 562, nullptr},
      {"nextDay", Log({"15.03.2024 22:30:00", "20000", "20010"}), 5, 2, 49.5, 50.5, 1100, 562,
       nullptr},
      {"noHeader", Log({"20000", "19990", "20000"}), 5, 0, 49.5, 50.5, 1100, 562,
       "24.12.2023 12:30:00"},
      {"badLines", Log({"15.03.2024 14:03:27", "20000", "1234", "20000", "", "19000", "20010"}), 2,
       0, 49.5, 50.5, 1100, 562, nullptr},
      {"hour", Log({"15.03.2024 14:00:00"}) + Wander("", 3601), 1, 0, 49.5, 50.5, 1100, 562,
       nullptr},
      {"narrowSmall", Wander("15.03.2024 06:17:41", 4 * 3600), 5, 1, 49.8, 50.2, 640, 300, nullptr},
      {"smallest", three, 5, 0, 49.5, 50.5, 31, 21, nullptr},  // a chart of one pixel
      {"day", Wander("15.03.2024 00:00:00", 86400), 24, 0, 49.5, 50.5, 1100, 562, nullptr},
      {"dayAt1300x700", Wander("16.03.2024 00:00:03", 86400), 26, 0, 49.7, 50.3, 1300, 700,
       nullptr},
  };
}

class WindowMatch : public WindowFixture {
 protected:
  // Replays `log` in a new window with the case's settings and saves the chart as `name`.
  void WindowSave(const Case& c, const std::string& log, const std::string& name) {
    char ini[256];
    std::snprintf(ini, sizeof ini,
                  "[Values]\r\nSerial=0\r\nFile=1\r\nXMax=%d\r\nYMin=%s\r\nYMax=%s\r\n", c.xmax,
                  plat::FormatGeneral(c.ymin).c_str(), plat::FormatGeneral(c.ymax).c_str());
    form.reset();
    std::remove(name.c_str());  // no overwrite question
    TForm1& f = Create(ini);
    // The chart takes the image control's size: the window less its 62-pixel panel. The
    // tool draws charts smaller than the window's minimum size allows; the window is let
    // go below it to draw them alike.
    f.setMinimumSize(0, 0);
    f.SetOuterWidth(c.width);
    f.SetOuterHeight(c.height + 62);
    ASSERT_EQ(f.ChartArea().width, c.width);
    ASSERT_EQ(f.ChartArea().height, c.height);
    f.SpinOffset->SetValue(c.offset);
    if (c.start) {
      const std::string start = c.start;
      dialogs.onModal = [start](plat::ModalWindow& w) {
        auto& f2 = dynamic_cast<TForm2&>(w);
        f2.EditDatum->setText(QString::fromStdString(start.substr(0, 10)));
        f2.EditStartZeit->setText(QString::fromStdString(start.substr(11)));
        f2.ButtonOKClick();
      };
    }
    dialogs.fileAnswers.push_back(log);
    f.StartButt->click();
    ASSERT_FALSE(f.Replay.Busy());
    dialogs.fileAnswers.push_back(name);
    f.Speichern->click();
    ASSERT_TRUE(dialogs.questions.empty());
  }

  ToolRun ToolRender(const Case& c, const std::string& log, const std::string& out) {
    std::vector<std::string> args = {
        "render",   log,
        "-o",       out,
        "--xmax",   std::to_string(c.xmax),
        "--offset", std::to_string(c.offset),
        "--ymin",   plat::FormatGeneral(c.ymin),
        "--ymax",   plat::FormatGeneral(c.ymax),
        "--size",   std::to_string(c.width) + "x" + std::to_string(c.height)};
    if (c.start) args.insert(args.end(), {"--start", c.start});
    return RunTool(args);
  }
};

TEST_F(WindowMatch, RenderedBmpIsTheWindowsSaveBmp) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    dir.Write("log.txt", c.log);
    dialogs.messages.clear();
    WindowSave(c, dir.File("log.txt"), dir.File("window.bmp"));
    const ToolRun r = ToolRender(c, dir.File("log.txt"), dir.File("tool.bmp"));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string window = dir.Read("window.bmp"), tool = dir.Read("tool.bmp");
    ASSERT_GT(window.size(), 118u);
    EXPECT_TRUE(window == tool) << "the images differ";
    // Every box the window showed is a line on standard error.
    std::string reported;
    for (const std::string& m : dialogs.messages)
      reported += dir.File("log.txt") + ": " + cli::OneLine(m) + "\n";
    EXPECT_EQ(r.err, reported);
  }
}

TEST_F(WindowMatch, PngsHoldTheSaveBmpsIndices) {
  const std::vector<Case> cases = Cases();
  for (const Case& c : {cases[0], cases[6]}) {
    SCOPED_TRACE(c.name);
    dir.Write("log.txt", c.log);
    WindowSave(c, dir.File("log.txt"), dir.File("window.png"));
    ASSERT_EQ(ToolRender(c, dir.File("log.txt"), dir.File("tool.png")).status, 0);
    const std::vector<uint8_t>& chart = form->S.ChartBmp->Pixels();
    for (const char* file : {"window.png", "tool.png"}) {
      SCOPED_TRACE(file);
      QImage png(QString::fromStdString(dir.File(file)), "PNG");
      ASSERT_EQ(png.format(), QImage::Format_Indexed8);  // Qt reads palette PNGs so
      ASSERT_EQ(png.width(), c.width);
      ASSERT_EQ(png.height(), c.height);
      ASSERT_EQ(png.colorCount(), 16);
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(png.color(i),
                  qRgb(chart::kPalette[i].r, chart::kPalette[i].g, chart::kPalette[i].b));
      std::vector<uint8_t> indices;
      for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) indices.push_back(uint8_t(png.pixelIndex(x, y)));
      EXPECT_TRUE(indices == chart) << "the indices differ";
    }
  }
}

}  // namespace
