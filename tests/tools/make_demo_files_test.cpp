// The generator of the demo's shipped signal and impulse-response file, run as a separate
// process: the shipped files are what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/tools/program_fixture.h"

#ifndef QX_MAKE_DEMO_FILES_PROGRAM
#error "QX_MAKE_DEMO_FILES_PROGRAM names the built generator of the demo files"
#endif
#ifndef QX_DEMO_DIR
#error "QX_DEMO_DIR names the folder of the shipped demo files"
#endif

namespace qx::tools {
namespace {

// Empty when equal, else where the bytes part (a dump of two 300-KB files says nothing).
std::string FirstDifference(const std::string& made, const std::string& shipped) {
  if (made == shipped) return "";
  const auto at = std::mismatch(made.begin(), made.end(), shipped.begin(), shipped.end());
  return "sizes " + std::to_string(made.size()) + " and " + std::to_string(shipped.size()) +
         ", first difference at byte " + std::to_string(at.first - made.begin());
}

using MakeDemoFilesTest = ProgramTest;

TEST_F(MakeDemoFilesTest, RewritesTheShippedSignalAndResponseByteForByte) {
  ASSERT_EQ(Run(dir_.string(), QX_MAKE_DEMO_FILES_PROGRAM), 0) << err_;
  for (const char* name : {"signal.wav", "room.qxir"}) {
    SCOPED_TRACE(name);
    const std::string made = ReadText(dir_ / name);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(FirstDifference(made, ReadText(std::string(QX_DEMO_DIR) + "/" + name)), "");
  }
  // A folder it cannot write into is an error of one line.
  EXPECT_EQ(Run(Path("absent"), QX_MAKE_DEMO_FILES_PROGRAM), 1);
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
}

}  // namespace
}  // namespace qx::tools
