// tavrolin-tool enf in every build: where the build has no libsndfile and FFTW (Windows)
// the command says so plainly and the command line counts as wrong.
#include <gtest/gtest.h>

#include "tests/cli/toolrun.h"

namespace {

TEST(EnfInThisBuild, IsThereOrSaysItIsNot) {
  TempDir dir;
  dir.Write("log.txt", "01.03.2024 00:00:00\r\n20000\r\n");
  const ToolRun r = RunTool({"enf", dir.File("none.wav"), dir.File("log.txt")});
#ifdef TAVROLIN_NO_ENF
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tavrolin-tool: enf is not in this build: it needs libsndfile and FFTW 3\n");
#else
  EXPECT_EQ(r.status, 1);  // there is no such recording
  EXPECT_EQ(r.err.rfind(dir.File("none.wav") + ": ", 0), 0u) << r.err;
#endif
  EXPECT_EQ(r.out, "");
  const ToolRun help = RunTool({"enf", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tavrolin-tool enf CLIP LOG...", 0), 0u) << help.out;
}

}  // namespace
