/*
 * Checks which entries of a device folder plat::SerialDevices lists, and in which order, with
 * empty files in a temporary folder taking the place of devices.
 */
#include "platform/serialdevices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/tempdir.h"

namespace {

TEST(SerialDevices, StableNamesThenAdaptersThenModemsEachInNumberOrder) {
  TempDir dev;
  std::filesystem::create_directories(dev.path / "serial" / "by-id");
  for (const char* name :
       {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyUSB0", "ttyS0", "tty1", "ttyUSB", "null",
        "serial/by-id/usb-FTDI_B-port0", "serial/by-id/usb-FTDI_A-port0"})
    dev.Write(name, "");
  const std::string d = dev.path.string();
  auto in = [&](const std::string& rest) {
    return (dev.path / std::filesystem::path(rest)).make_preferred().string();
  };
  // Numbers are compared as numbers, so ttyUSB2 comes before ttyUSB10. The entries ttyS0, tty1,
  // null and ttyUSB without a number are left out.
  EXPECT_EQ(plat::SerialDevices(d),
            (std::vector<std::string>{in("serial/by-id/usb-FTDI_A-port0"),
                                      in("serial/by-id/usb-FTDI_B-port0"), in("ttyUSB0"),
                                      in("ttyUSB2"), in("ttyUSB10"), in("ttyACM0")}));
}

TEST(SerialDevices, NoneWhereTheFolderHasNone) {
  TempDir dev;
  EXPECT_TRUE(plat::SerialDevices(dev.path.string()).empty());
  EXPECT_TRUE(plat::SerialDevices(dev.File("missing")).empty());
}

}  // namespace
