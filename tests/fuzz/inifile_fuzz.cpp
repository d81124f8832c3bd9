// Any bytes as the settings file. Reading never fails, and what is written reads back:
// an integer as itself, a float as a number near it; writing the same again changes
// nothing. The parameters come from the input's end, the file's bytes from its front.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>

#include "platform/inifile.h"
#include "platform/numtext.h"
#include "tests/fuzz/fuzzcheck.h"

namespace {

const char* const kSections[] = {"Values", "Com", "values", "[x", "S"};
const char* const kKeys[] = {"XMax", "YMax", "Port", "Top", "serial", "New"};

template <size_t N>
std::string Pick(FuzzedDataProvider& in, const char* const (&names)[N]) {
  return names[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// What the program reads at its start, and the chosen key as every type.
void ReadAll(const plat::IniFile& ini, const std::string& section, const std::string& key) {
  ini.ReadInteger("Com", "Port", 0);
  for (const char* name : {"XMax", "Top", "Left", "Width", "Height"})
    ini.ReadInteger("Values", name, 0);
  ini.ReadBool("Values", "Serial", true);
  ini.ReadBool("Values", "File", false);
  ini.ReadFloat("Values", "YMin", 49.5);
  ini.ReadFloat("Values", "YMax", 50.5);
  ini.ReadString(section, key, "");
  ini.ReadInteger(section, key, 0);
  ini.ReadBool(section, key, true);
  ini.ReadFloat(section, key, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  plat::SetDecimalSeparator(in.ConsumeBool() ? ',' : '.');
  const std::string section = Pick(in, kSections), key = Pick(in, kKeys);
  const int32_t number = in.ConsumeIntegral<int32_t>();
  const double real = in.ConsumeFloatingPoint<double>();
  const std::string path = fuzz::Folder().File("Tavrolin.Ini");
  fuzz::Folder().Write("Tavrolin.Ini", in.ConsumeRemainingBytesAsString());

  plat::IniFile ini(path);
  ReadAll(ini, section, key);
  ini.WriteInteger(section, key, number);
  FUZZ_CHECK(ini.ReadInteger(section, key, ~number) == number);
  const std::string once = fuzz::Folder().Read("Tavrolin.Ini");
  ini.WriteInteger(section, key, number);
  FUZZ_CHECK(fuzz::Folder().Read("Tavrolin.Ini") == once);

  ini.WriteFloat("Values", "YMin", real);
  const double back = ini.ReadFloat("Values", "YMin", NAN);
  FUZZ_CHECK(std::fabs(back - real) <= std::fabs(real) * 1e-14 + 1e-300);
  FUZZ_CHECK(ini.ReadInteger(section, key, ~number) == number);
  ReadAll(ini, section, key);
  return 0;
}
