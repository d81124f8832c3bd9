/*
 * Exercises plat::IniFile on real files in a temporary folder: a test puts raw bytes there, calls
 * the typed reads or writes, and compares the values or the bytes left on disk. Writes have to
 * leave the other lines, the line ends and a UTF-16 encoding as they are; reads fall back to the
 * caller's default. Paths that cannot be written raise EIniFileException. Float text depends on
 * the shared decimal separator, which the fixture sets back to a point after each test.
 */
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <iostream>

#include "platform/errors.h"
#include "platform/numtext.h"
#include "tests/support/tempdir.h"

using plat::IniFile;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder and
// finds no settings file from another.
class IniFileTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetDecimalSeparator('.'); }
  // Returns the bytes of the file after `write` has changed one that held `before`. The file is
  // read while `ini` still lives, so a write must reach the disk at once and not only in a
  // destructor. `write` is a plain function pointer, so only lambdas without captures fit.
  std::string Written(const std::string& before, void (*write)(IniFile&)) {
    dir.Write("Tavrolin.Ini", before);
    IniFile ini(dir.File("Tavrolin.Ini"));
    write(ini);
    return dir.Read("Tavrolin.Ini");
  }
  TempDir dir;
};

// The writes of the program's end, in their order.
void WriteAllSettings(IniFile& ini) {
  // The order of the calls fixes the layout of a new file: a section is appended at its first
  // write, and a key goes after the last key of its section.
  ini.WriteInteger("Com", "Port", 0);
  ini.WriteInteger("Values", "XMax", 2);
  ini.WriteBool("Values", "Serial", true);
  ini.WriteBool("Values", "File", false);
  ini.WriteInteger("Values", "Top", 10);
  ini.WriteInteger("Values", "Left", 10);
  ini.WriteInteger("Values", "Width", 600);
  ini.WriteInteger("Values", "Height", 300);
  ini.WriteFloat("Values", "YMin", 49.5);
  ini.WriteFloat("Values", "YMax", 50.5);
}

TEST_F(IniFileTest, FileCreatedFromScratchHoldsAllSettingsInOrder) {
  const std::string expected =
      "[Com]\r\nPort=0\r\n[Values]\r\nXMax=2\r\nSerial=1\r\nFile=0\r\nTop=10\r\nLeft=10\r\n"
      "Width=600\r\nHeight=300\r\nYMin=49.5\r\nYMax=50.5\r\n";
  IniFile ini(dir.File("Tavrolin.Ini"));
  WriteAllSettings(ini);
  EXPECT_EQ(dir.Read("Tavrolin.Ini"), expected);
  // The next program end writes the same values over them: nothing moves.
  WriteAllSettings(ini);
  EXPECT_EQ(dir.Read("Tavrolin.Ini"), expected);
}

TEST_F(IniFileTest, FloatsAreWrittenInTheCurrentNotation) {
  plat::SetDecimalSeparator(',');
  auto text = Written("", [](IniFile& ini) {
    ini.WriteFloat("Values", "YMin", 49.5);
    // A whole number is written without a separator or zeros, so 50.0 gives "50" in either
    // notation.
    ini.WriteFloat("Values", "YMax", 50.0);
  });
  EXPECT_EQ(text, "[Values]\r\nYMin=49,5\r\nYMax=50\r\n");
}

// One scenario: the bytes before, the calls made on the file, and the exact bytes expected after
// them.
struct EditCase {
  const char* what;
  std::string before;
  void (*write)(IniFile&);
  std::string after;
};

TEST_F(IniFileTest, WritesChangeOnlyTheirOwnLine) {
  const EditCase cases[] = {
      {"comments, unknown keys and blank lines survive",
       "; Tavrolin settings\r\n\r\n[Com]\r\nBaud = 4800\r\nPort = 3\r\n; end of Com\r\n\r\n"
       "[Other]\r\nx=1\r\n",
       [](IniFile& ini) {
         // The replaced line loses the blanks around its equals sign, "Port = 3" becoming
         // "Port=-1", while "Baud = 4800" keeps them because it is not written.
         ini.WriteInteger("Com", "Port", -1);
         // There is no [Values] section yet, so it is added at the end of the file together with
         // its first key.
         ini.WriteInteger("Values", "XMax", 2);
       },
       "; Tavrolin settings\r\n\r\n[Com]\r\nBaud = 4800\r\nPort=-1\r\n; end of Com\r\n\r\n"
       "[Other]\r\nx=1\r\n[Values]\r\nXMax=2\r\n"},
      {"names match without regard to case; the file's spelling stays", "[COM]\r\nport=3\r\n",
       [](IniFile& ini) { ini.WriteInteger("com", "PORT", 5); }, "[COM]\r\nport=5\r\n"},
      {"a new key goes after the last key of a section in the middle",
       "[Com]\r\nPort=0\r\n; note\r\n\r\n[Values]\r\nXMax=2\r\n",
       [](IniFile& ini) { ini.WriteInteger("Com", "Extra", 7); },
       "[Com]\r\nPort=0\r\nExtra=7\r\n; note\r\n\r\n[Values]\r\nXMax=2\r\n"},
      {"a section without keys gets the key right after its header", "[Com]\r\n[Values]\r\n",
       [](IniFile& ini) { ini.WriteInteger("Com", "Port", 1); }, "[Com]\r\nPort=1\r\n[Values]\r\n"},
      {"the same key in another section is another key", "[Com]\r\nXMax=9\r\n",
       [](IniFile& ini) { ini.WriteInteger("Values", "XMax", 2); },
       "[Com]\r\nXMax=9\r\n[Values]\r\nXMax=2\r\n"},
      {"a commented-out key is no key", "[Com]\r\n;Port=4\r\n",
       [](IniFile& ini) { ini.WriteInteger("Com", "Port", 1); }, "[Com]\r\nPort=1\r\n;Port=4\r\n"},
      {"a file with LF line ends keeps them", "[Com]\nPort=0\n",
       [](IniFile& ini) {
         ini.WriteInteger("Com", "Port", 2);
         // A new key and a new section take over the LF of the file; CR LF here would leave it
         // with mixed line ends.
         ini.WriteInteger("Com", "New", 1);
         ini.WriteInteger("Values", "XMax", 3);
       },
       "[Com]\nPort=2\nNew=1\n[Values]\nXMax=3\n"},
      {"each line keeps its own line end", "[Com]\nPort=0\r\nA=1\n",
       [](IniFile& ini) { ini.WriteInteger("Com", "Port", 2); }, "[Com]\nPort=2\r\nA=1\n"},
      {"a last line without line end gets one", "[Com]\r\nPort=0",
       [](IniFile& ini) { ini.WriteInteger("Com", "B", 1); }, "[Com]\r\nPort=0\r\nB=1\r\n"},
      {"a replaced last line keeps having no line end", "[Com]\r\nPort=0",
       [](IniFile& ini) { ini.WriteInteger("Com", "Port", 12); }, "[Com]\r\nPort=12"},
      {"an empty file", "", [](IniFile& ini) { ini.WriteString("Com", "Port", "0"); },
       "[Com]\r\nPort=0\r\n"},
      {"a file with CR line ends keeps them", "[Com]\rPort=0\r",
       [](IniFile& ini) {
         ini.WriteInteger("Com", "Port", 2);
         ini.WriteInteger("Com", "New", 1);
         ini.WriteInteger("Values", "XMax", 3);
       },
       "[Com]\rPort=2\rNew=1\r[Values]\rXMax=3\r"},
      {"a lone CR inside a CR LF file ends a line", "[Values]\r\nXMax=5\rTop=6\r\n",
       [](IniFile& ini) {
         // The replaced line keeps its lone CR. The new Left line goes after Top, the last key,
         // and ends with CR LF as the Top line does.
         ini.WriteInteger("Values", "XMax", 7);
         ini.WriteInteger("Values", "Left", 8);
       },
       "[Values]\r\nXMax=7\rTop=6\r\nLeft=8\r\n"},
      {"CR CR LF is two line ends", "[Com]\r\r\nPort=0\r\n",
       [](IniFile& ini) { ini.WriteInteger("Com", "Port", 4); }, "[Com]\r\r\nPort=4\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.before, c.write), c.after) << c.what;
}

// `def` and `expected` are doubles for all three types. Each 32-bit integer and both booleans
// convert to double exactly, so one table and one comparison serve them all.
struct ReadCase {
  const char* what;
  std::string value;  // text after "Key=" in section [S]; "-" for no such key
  enum { Integer, Boolean, Float } type;
  double def;
  double expected;
  char separator = '.';
};

// Blanks after an integer are accepted here, while plat::TryStrToInt refuses "7 ", so trimming is
// the reader's part. A boolean is read as a number: "-5" is true, and "yes" is no number and gives
// the default, whichever that is.
TEST_F(IniFileTest, ReadsValuesAsTheirTypeOrFallsBackToTheDefault) {
  const ReadCase cases[] = {
      {"Port -1", "-1", ReadCase::Integer, 0, -1},
      {"XMax 0", "0", ReadCase::Integer, 2, 0},
      {"XMax 80", "80", ReadCase::Integer, 2, 80},
      {"XMax abc", "abc", ReadCase::Integer, 2, 2},
      {"XMax 0x10", "0x10", ReadCase::Integer, 2, 16},
      {"XMax $10", "$10", ReadCase::Integer, 2, 16},
      {"blanks before the number", " 7", ReadCase::Integer, 2, 7},
      {"blanks after the number", "7  ", ReadCase::Integer, 2, 7},
      {"empty integer", "", ReadCase::Integer, 2, 2},
      {"decimal point in an integer", "2.5", ReadCase::Integer, 2, 2},
      {"beyond 32 bits", "4294967296", ReadCase::Integer, 2, 2},
      {"missing integer", "-", ReadCase::Integer, 600, 600},
      {"Serial 1", "1", ReadCase::Boolean, 0, 1},
      {"Serial 0 with default true", "0", ReadCase::Boolean, 1, 0},
      {"any non-zero number is true", "-5", ReadCase::Boolean, 0, 1},
      {"Serial yes gives the default true", "yes", ReadCase::Boolean, 1, 1},
      {"File yes gives the default false", "yes", ReadCase::Boolean, 0, 0},
      {"missing boolean", "-", ReadCase::Boolean, 1, 1},
      {"YMin 49.5", "49.5", ReadCase::Float, 0, 49.5},
      {"comma where the separator is a point", "49,8", ReadCase::Float, 49.5, 49.5},
      {"comma where the separator is a comma", "49,8", ReadCase::Float, 49.5, 49.8, ','},
      {"point where the separator is a comma", "49.8", ReadCase::Float, 49.5, 49.5, ','},
      {"whole number as float", "50", ReadCase::Float, 0, 50},
      {"empty float", "", ReadCase::Float, 50.5, 50.5},
      {"missing float", "-", ReadCase::Float, 50.5, 50.5},
      {"text as float", "abc", ReadCase::Float, 50.5, 50.5},
  };
  for (const auto& c : cases) {
    plat::SetDecimalSeparator(c.separator);
    // A missing key and an empty value are different files: the first has only the header, the
    // second a line "Key=" with nothing behind it. Both have to give the default for numbers.
    dir.Write("Tavrolin.Ini", c.value == "-" ? "[S]\r\n" : "[S]\r\nKey=" + c.value + "\r\n");
    IniFile ini(dir.File("Tavrolin.Ini"));
    double got = 0;
    switch (c.type) {
      case ReadCase::Integer:
        got = ini.ReadInteger("S", "Key", static_cast<int>(c.def));
        break;
      case ReadCase::Boolean:
        // `got` becomes 0 or 1 here, so the value "-5" is compared as 1 and not as -5.
        got = ini.ReadBool("S", "Key", c.def != 0);
        break;
      case ReadCase::Float:
        got = ini.ReadFloat("S", "Key", c.def);
        break;
    }
    // The comparison is exact: the text "49,8" must give the very double that the literal 49.8
    // stands for.
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST_F(IniFileTest, ReadStringTrimsBlanksAndOneMatchingPairOfQuotes) {
  // One file holds the odd cases together: a key before any section, blanks around section and key
  // names, an open quote, a mixed pair of quotes, and a repeated key and section.
  dir.Write("Tavrolin.Ini",
            "top=ignored\r\n[ Values ]\r\n  Name  =  a value  \r\nQ=\"quoted \"\r\nS='single'\r\n"
            "Half=\"open\r\nMixed=\"x'\r\nEmpty=\r\nTab=\tx\t\r\nname=second\r\n[values]\r\n"
            "Other=in the second section\r\n");
  IniFile ini(dir.File("Tavrolin.Ini"));
  const struct {
    const char *section, *key, *expected;
  } cases[] = {
      {"Values", "Name", "a value"},  {"VALUES", "name", "a value"}, {"Values", "Q", "quoted "},
      {"Values", "S", "single"},      {"Values", "Half", "\"open"},  {"Values", "Mixed", "\"x'"},
      {"Values", "Empty", ""},        {"Values", "Tab", "x"},        {"Values", "top", "default"},
      {"Values", "Other", "default"}, {"Com", "Name", "default"},
  };
  // The first match counts: "name=second" does not replace Name, and Other is not found because it
  // stands under a second header of the same name. Blanks are trimmed before the quotes are taken
  // off, so "quoted " keeps the blank inside them.
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, EveryLineEndSeparatesKeys) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const std::string e = end;
    dir.Write("Tavrolin.Ini", "[Values]" + e + "XMax=5" + e + "Top=6" + e);
    IniFile ini(dir.File("Tavrolin.Ini"));
    // PrintToString shows the line end as an escape sequence; printed raw, it could not be seen in
    // the failure message.
    EXPECT_EQ(ini.ReadInteger("Values", "XMax", 2), 5) << testing::PrintToString(e);
    EXPECT_EQ(ini.ReadInteger("Values", "Top", 10), 6) << testing::PrintToString(e);
  }
  // The lone CR must end the XMax line. Otherwise its value would be "5\rTop=6", which is no
  // integer, and the read would give the default 2.
  dir.Write("Tavrolin.Ini", "[Values]\r\nXMax=5\rTop=6\r\n");
  IniFile ini(dir.File("Tavrolin.Ini"));
  EXPECT_EQ(ini.ReadInteger("Values", "XMax", 2), 5);
  EXPECT_EQ(ini.ReadInteger("Values", "Top", 10), 6);
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsNotCreatedByReading) {
  IniFile ini(dir.File("Tavrolin.Ini"));
  EXPECT_EQ(ini.ReadInteger("Com", "Port", 0), 0);
  EXPECT_TRUE(ini.ReadBool("Values", "Serial", true));
  EXPECT_EQ(ini.ReadFloat("Values", "YMax", 50.5), 50.5);
  EXPECT_EQ(ini.ReadString("Values", "X", "d"), "d");
  // Checked after all four reads, so a file created by whichever of them is noticed.
  EXPECT_FALSE(std::filesystem::exists(dir.File("Tavrolin.Ini")));
}

TEST_F(IniFileTest, WriteThatCannotReachTheFileRaisesWithTheFullPath) {
  std::vector<std::string> paths = {dir.File("missing/Tavrolin.Ini")};
  // An empty name means that no such folder is available here; then only the path below a missing
  // folder is checked.
  std::string folder = dir.UnwritableFolder();
  if (!folder.empty()) paths.push_back(folder + "/Tavrolin.Ini");
  for (const auto& path : paths) {
    IniFile ini(path);
    try {
      ini.WriteInteger("Com", "Port", 0);
      // ADD_FAILURE records the failure without leaving the test, so the remaining paths are still
      // tried.
      ADD_FAILURE() << "no error for " << path;
    } catch (const plat::EIniFileException& e) {
      EXPECT_EQ(e.Message(), "nach " + path + " kann nicht geschrieben werden");
    }
  }
}

// The bytes of a file saved as UTF-16LE with its byte-order mark.
std::string Utf16Le(const std::u16string& text) {
  // The low byte of each unit comes first. A character above U+FFFF arrives as two units and needs
  // no special step: U+1F50C is D83D DD0C and gives the bytes 3D D8 0C DD.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST_F(IniFileTest, Utf16FileIsReadAndWrittenBackAsUtf16) {
  dir.Write("Tavrolin.Ini",
            Utf16Le(u"; Größe \U0001F50C\r\n[Values]\r\nXMax=5\r\nName=Zähler\r\n"));
  IniFile ini(dir.File("Tavrolin.Ini"));
  EXPECT_EQ(ini.ReadInteger("Values", "XMax", 2), 5);
  EXPECT_EQ(ini.ReadString("Values", "Name", ""), "Zähler");
  // The three writes cover a replaced line, a new key in an existing section and a new section;
  // each one has to leave the whole file in UTF-16 with a single mark at its start.
  ini.WriteInteger("Values", "XMax", 7);
  ini.WriteFloat("Values", "YMin", 49.5);
  ini.WriteInteger("Com", "Port", 1);
  EXPECT_EQ(dir.Read("Tavrolin.Ini"),
            Utf16Le(u"; Größe \U0001F50C\r\n[Values]\r\nXMax=7\r\nName=Zähler\r\nYMin=49.5\r\n"
                    u"[Com]\r\nPort=1\r\n"));
  EXPECT_EQ(ini.ReadInteger("Com", "Port", 0), 1);
}

// Whatever a UTF-16 file holds (lone surrogates, NUL, an odd last byte), the lines that
// are not written come back as they were.
TEST_F(IniFileTest, Utf16FileKeepsEveryOtherByte) {
  // The low surrogate stands before the high one, and the last high one is followed by a CR, so
  // none of them forms a pair. Converting such units to UTF-8 with replacement characters would
  // lose them. The NUL is added as a string of length one, because a literal used as a pointer
  // would end there.
  const std::u16string odd = u"x" + std::u16string(1, 0xDC00) + std::u16string(1, 0xD800) + u"y" +
                             std::u16string(1, u'\0') + std::u16string(1, 0xD800);
  // This single byte after the last full unit makes the length odd. It belongs to no character, so
  // Port still reads as 0, and it must stay at the end once the 0 has become a 3.
  const std::string tail = "A";
  dir.Write("Tavrolin.Ini", Utf16Le(u"[Com]\r\n; " + odd + u"\rPort=0") + tail);
  IniFile ini(dir.File("Tavrolin.Ini"));
  // The default 9 differs from the stored 0, so the check shows that the value was found and not
  // merely replaced by the default.
  EXPECT_EQ(ini.ReadInteger("Com", "Port", 9), 0);
  ini.WriteInteger("Com", "Port", 3);
  EXPECT_EQ(dir.Read("Tavrolin.Ini"), Utf16Le(u"[Com]\r\n; " + odd + u"\rPort=3") + tail);
  // Only the mark: an empty UTF-16 file.
  dir.Write("Tavrolin.Ini", "\xFF\xFE");
  // `ini` was created before the file was replaced, so the write must start from the bytes now on
  // disk and not from an older copy. The mark alone makes the new lines UTF-16.
  ini.WriteInteger("Com", "Port", 1);
  EXPECT_EQ(dir.Read("Tavrolin.Ini"), Utf16Le(u"[Com]\r\nPort=1\r\n"));
}

// Runs `fn`, which must not wait for a partner on the FIFO: if it does, the test fails,
// and opening the FIFO at both ends, again and again, sets it free.
void WithoutBlocking(const std::string& fifo, const std::function<void()>& fn) {
  // launch::async forces a thread of its own. A deferred call would not start until get(), and
  // wait_for would never report it as ready.
  auto done = std::async(std::launch::async, fn);
  // get() also rethrows on this thread whatever `fn` threw, so the exception reaches the test.
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return done.get();
  ADD_FAILURE() << "blocked on " << fifo;
  // The destructor of a future from std::async waits for its task, so leaving now would hang the
  // test program. One kick may not be enough, since `fn` can open the FIFO several times.
  do testsys::KickFifo(fifo);
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
  done.get();
}

// A FIFO would block the program's start in open(); a device or a folder is no settings
// file either.
TEST_F(IniFileTest, PathThatIsNoRegularFileReadsAsMissingAndIsNotWritten) {
  const std::string fifo = dir.File("Tavrolin.Ini");
  std::vector<std::string> paths = {testsys::NullDevice(), dir.path.string()};
  std::string why;
  const bool withFifo = testsys::MakeFifo(fifo, why);
  if (withFifo)
    paths.push_back(fifo);
  else
    std::cout << "no FIFO: " << why << "\n";
  for (const std::string& path : paths) {
    // The lambda may hold `path` by reference, because WithoutBlocking returns only after the task
    // has ended.
    WithoutBlocking(fifo, [&path] {
      IniFile ini(path);
      EXPECT_EQ(ini.ReadInteger("Values", "XMax", 2), 2) << path;
      EXPECT_EQ(ini.ReadFloat("Values", "YMin", 49.5), 49.5) << path;
      try {
        ini.WriteInteger("Com", "Port", 0);
        ADD_FAILURE() << "no error for " << path;
      } catch (const plat::EIniFileException& e) {
        // The words in brackets tell this refusal from the plain failure to write below a missing
        // folder.
        EXPECT_EQ(e.Message(),
                  "nach " + path + " kann nicht geschrieben werden (keine reguläre Datei)");
      }
    });
  }
  if (withFifo) {
    // Catches a write that raises the error but has already put a regular file in the place of the
    // FIFO.
    EXPECT_TRUE(testsys::IsFifo(fifo));
  }
}

TEST_F(IniFileTest, EveryFloatWrittenReadsBack) {
  // Fifteen digits are the usual form, so 123456789012345.6 loses its fraction. DBL_MAX needs
  // seventeen: with fifteen it would round up to 1.79769313486232E308, which is beyond the range
  // of a double and could not be read back.
  const struct {
    double value;
    const char* text;
    char separator = '.';
  } cases[] = {
      {49.5, "49.5"},
      {50.5, "50.5"},
      {50, "50"},
      {0.1, "0.1"},
      {-1e15, "-1E15"},
      {123456789012345.6, "123456789012346"},
      {1.79769313486231e308, "1.79769313486231E308"},
      {-DBL_MAX, "-1.7976931348623157E308"},
      {DBL_MAX, "1.7976931348623157E308"},
      {-DBL_MAX, "-1,7976931348623157E308", ','},
      {std::nextafter(DBL_MAX, 0), "1.7976931348623155E308"},
      {DBL_MIN, "2.2250738585072E-308"},
  };
  for (const auto& c : cases) {
    plat::SetDecimalSeparator(c.separator);
    IniFile ini(dir.File("Tavrolin.Ini"));
    ini.WriteFloat("Values", "YMin", c.value);
    EXPECT_EQ(dir.Read("Tavrolin.Ini"), "[Values]\r\nYMin=" + std::string(c.text) + "\r\n");
    // NAN as the default makes a failed read visible, since EXPECT_NEAR fails on it with any
    // tolerance. The text for DBL_MIN is slightly below DBL_MIN itself, so a subnormal result must
    // be accepted as well.
    const double back = ini.ReadFloat("Values", "YMin", NAN);
    // Rounding to fifteen digits moves a value by at most half a unit of the last digit. That is
    // 5e-15 of the value when its digits start with 1.0, and less for larger leading digits.
    EXPECT_NEAR(back, c.value, std::fabs(c.value) * 5e-15) << c.text;
    std::filesystem::remove(dir.File("Tavrolin.Ini"));
  }
  // The top few doubles of either sign, whose 15 digits would round beyond the range.
  IniFile ini(dir.File("Tavrolin.Ini"));
  for (double sign : {1.0, -1.0}) {
    double v = sign * DBL_MAX;
    // nextafter goes one double at a time towards zero, so the loop covers the largest double and
    // the seven next to it.
    for (int i = 0; i < 8; ++i, v = std::nextafter(v, 0)) {
      ini.WriteFloat("Values", "YMax", v);
      EXPECT_NEAR(ini.ReadFloat("Values", "YMax", NAN), v, DBL_MAX * 5e-15) << v;
    }
  }
}

}  // namespace
