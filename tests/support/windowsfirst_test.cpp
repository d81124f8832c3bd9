// Every Qt-free header compiles after <windows.h>, and names that <windows.h> also
// defines as macros still mean ours: this file links only if they were not renamed.
#include <windows.h>

#include <gtest/gtest.h>

#include "chart/bmpfile.h"
#include "chart/canvas.h"
#include "chart/chartexport.h"
#include "chart/chartframe.h"
#include "chart/font11.h"
#include "chart/grhilf.h"
#include "live/commport.h"
#include "live/decode.h"
#include "live/liverecorder.h"
#include "live/port.h"
#include "live/recorderstate.h"
#include "live/recorderview.h"
#include "live/recordingobserver.h"
#include "platform/arith.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/inifile.h"
#include "platform/numtext.h"
#include "platform/system.h"
#include "platform/textfile.h"
#include "replay/logreplay.h"
#include "replay/replayer.h"
#include "serial/classes.h"
#include "serial/commint.h"
#include "serial/commobjs.h"
#include "serial/commplatform.h"
#include "serial/handover.h"
#include "serial/serialport_win.h"

namespace {

TEST(WindowsHeaders, LeaveOurNamesAlone) {
  EXPECT_EQ(plat::FormatMessage("E/A-Fehler %d", 103), "E/A-Fehler 103");
  chart::TBitmap bmp(40, 20);
  bmp.Canvas().TextOut(0, 0, "5");
  EXPECT_GT(bmp.Canvas().TextWidth("5"), 0);
  EXPECT_EQ(kInvalidHandle, reinterpret_cast<THandle>(INVALID_HANDLE_VALUE));
  EXPECT_EQ(kInfinite, INFINITE);
  EXPECT_EQ(kMaxDword, MAXDWORD);
  EXPECT_EQ(sizeof(HANDLE), sizeof(THandle));
}

}  // namespace
