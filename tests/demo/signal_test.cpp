// signal_test.cpp -- the demonstration has nothing unsaved: an ending signal ends it at once with
// 128 + signal, at its question and in its menu loop alike
// SPDX-License-Identifier: MIT
#include <csignal>

#include "demo/demo.h"
#include "demo_fixture.h"
#include "platform/headless/script.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

class DemoSignalTest : public DemoTest {};

TEST_F(DemoSignalTest, AtTheQuestionAndInTheMenuASignalEndsAtOnce) {
    HeadlessSignalAtInputEnd(SIGHUP);
    EXPECT_EQ(RunDemo(""), 128 + SIGHUP);

    HeadlessReset();
    WriteTestLibrary("lib.dat");
    WriteFile("params.txt", Path("lib.dat") + "\r\n8 1 0\r\n1\r\n");
    const ScriptStep terminate = {ScriptStep::kSignal, 0, 0, SIGTERM};
    EXPECT_EQ(RunDemo("b" + Path("params.txt") + "\n",
                      {Reading(300, 300, 0), terminate, Reading(20, 20, 1)}),
              128 + SIGTERM);
    EXPECT_EQ(HeadlessStepsTaken(), 2);
}

}  // namespace
