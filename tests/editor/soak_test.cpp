// soak_test.cpp -- 100,000 random pointer events against the whole editor: after every step the
// screen shows what the editor holds (grid, thumbnails, working dot), and every SAVE writes
// exactly the icons held
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/screen.h"
#include "tests/editor/session.h"

using namespace glyph;

namespace {

constexpr int kEvents = 100000;
constexpr int kSessionSteps = 4000;   // within the stand-in's 4,096 steps
constexpr int kFullCheckEvery = 500;  // steps between checks of all 32 thumbnails

// What the watcher knows between steps.
struct Soak {
    const std::vector<ScriptStep>* steps = nullptr;
    IconBitmap last_seen[kLibraryIcons + 1];  // the icons at the last step
    uint16_t last_working = 0;
    long steps_checked = 0;
    std::string failure;  // the first mismatch, if any
};
Soak soak;

uint8_t At(int x, int y) {
    return ScreenPixels()[y * kScreenWidth + x];
}

void Fail(int step, const std::string& what) {
    if (!soak.failure.empty()) return;
    std::ostringstream text;
    text << "step " << step << " of the session: " << what;
    soak.failure = text.str();
}

void CheckThumbnail(int step, int n) {
    for (int c = 1; c <= kIconColumns; ++c) {
        for (int r = 1; r <= kIconRows; ++r) {
            const uint8_t want = IconCell(IconBitmaps[n], c, r) ? kYellow : kBlack;
            if (At(ThumbX[n] + c, ThumbY[n] + r) != want) {
                Fail(step, "thumbnail " + std::to_string(n) + " cell " + std::to_string(c) + "," +
                               std::to_string(r));
                return;
            }
        }
    }
}

// The screen against the editor's state, cheaply: two interior pixels of each grid cell, one pixel
// of each dot, the working icon's thumbnail, each thumbnail whose icon changed since the last step,
// and now and then all 32.
void WatchStep(int step) {
    if (!soak.failure.empty()) return;
    ++soak.steps_checked;
    const uint16_t working = WorkingIcon;
    // Until the session's first pick (steps 0 and 1) the grid is blank whatever icon 1 holds.
    if (step >= 2) {
        const IconBitmap& icon = IconBitmaps[working];
        for (int c = 1; c <= kIconColumns; ++c) {
            for (int r = 1; r <= kIconRows; ++r) {
                const uint8_t want = IconCell(icon, c, r) ? kCyan : kBlack;
                if (At(GridLeft[c] + 1, GridTop[r] + 1) != want ||
                    At(GridRight[c] - 1, GridBottom[r] - 1) != want) {
                    Fail(step, "grid cell " + std::to_string(c) + "," + std::to_string(r) +
                                   " of icon " + std::to_string(working));
                    return;
                }
            }
        }
    }
    // After a pick the loop waits for the buttons to go up before it draws the new dot, so while a
    // button is still held the dot may be missing; never is it at another icon.
    const bool held = step > 0 && (*soak.steps)[step - 1].buttons != 0;
    for (int n = 1; n <= kLibraryIcons; ++n) {
        const uint8_t dot = At(ThumbX[n] - 3, NumberY[n] + 1);
        const bool ok =
            n == working ? (dot == kLightRed || (held && dot == kBlack)) : dot == kBlack;
        if (!ok) {
            Fail(step, "working dot at icon " + std::to_string(n) + ", working icon " +
                           std::to_string(working));
            return;
        }
    }
    const bool full = step % kFullCheckEvery == 0;
    for (int n = 1; n <= kLibraryIcons; ++n) {
        if (full || n == working || n == soak.last_working ||
            std::memcmp(&soak.last_seen[n], &IconBitmaps[n], sizeof(IconBitmap)) != 0) {
            CheckThumbnail(step, n);
        }
    }
    std::memcpy(soak.last_seen, IconBitmaps, sizeof soak.last_seen);
    soak.last_working = working;
}

// Random readings: moves, presses and drags of every button combination, over the grid, the
// thumbnails, the bar and the gaps between them. Each session begins with a pick of icon 1, which
// brings grid and working icon into step, and ends, if no bar click ended it first, with SAVE.
std::vector<ScriptStep> SessionScript(std::mt19937& random) {
    PointerScript script;
    script.Click(15, 25);  // thumbnail 1
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    while (static_cast<int>(script.steps.size()) < kSessionSteps - 40) {
        int x0, y0, x1, y1;
        const int region = uniform(0, 99);
        if (region < 40) {
            x0 = 275, y0 = 5, x1 = 597, y1 = 255;  // the grid and its frame
        } else if (region < 75) {
            x0 = 0, y0 = 15, x1 = 250, y1 = 310;  // the thumbnails, their numbers and dots
        } else if (region < 80) {
            x0 = 290, y0 = 268, x1 = 370, y1 = 305;  // the bar and its gap
        } else {
            x0 = 0, y0 = 0, x1 = kScreenWidth - 1, y1 = kScreenHeight - 1;
        }
        const int buttons = uniform(0, 7);
        int x = uniform(x0, x1), y = uniform(y0, y1);
        const int length = uniform(0, 3) == 0 ? uniform(2, 30) : 1;  // a drag or a single reading
        for (int i = 0; i < length; ++i) {
            script.Reading(x, y, buttons);
            x = std::min(std::max(x + uniform(-9, 9), 0), kScreenWidth - 1);
            y = std::min(std::max(y + uniform(-9, 9), 0), kScreenHeight - 1);
        }
        if (uniform(0, 2) == 0) script.Reading(x, y, 0);
    }
    script.Reading(kSaveX, kSaveY, 0).Click(kSaveX, kSaveY);
    return script.steps;
}

// The icons held, packed by the library's rule (independently of the editor's packing).
LibraryBytes HeldIcons() {
    LibraryBytes held;
    for (int n = 1; n <= kLibraryIcons; ++n)
        for (int c = 1; c <= kIconColumns; ++c)
            for (int r = 1; r <= kIconRows; ++r)
                held.Set(n, c, r, IconCell(IconBitmaps[n], c, r) != 0);
    return held;
}

TEST(EditorSoak, RandomPointerEventsKeepTheScreenAndTheSavedFileInStepWithTheIcons) {
    ScratchFolder folder;
    WriteBytes(folder.File("lib.icn"), TestLibrary().bytes);
    std::mt19937 random(20261222);
    long events = 0;
    int sessions = 0, saves = 0;
    while (events < kEvents) {
        const std::vector<ScriptStep> steps = SessionScript(random);
        const std::vector<uint8_t> before = ReadBytes(folder.File("lib.icn"));
        HeadlessReset();
        HeadlessSetInput("lib.icn\n\n");
        HeadlessSetPointerScript(steps.data(), static_cast<int>(steps.size()));
        soak.steps = &steps;
        HeadlessSetStepWatcher(WatchStep);
        const int code = GlyphwrMain();
        HeadlessSetStepWatcher(nullptr);
        ++sessions;
        events += HeadlessStepsTaken();
        ASSERT_EQ(soak.failure, "") << "session " << sessions;
        ASSERT_EQ(code, 0) << "session " << sessions;
        if (SaveOnExit) {
            ++saves;
            ASSERT_EQ(ReadBytes(folder.File("lib.icn")), HeldIcons().bytes)
                << "session " << sessions;
        } else {
            ASSERT_EQ(ReadBytes(folder.File("lib.icn")), before) << "session " << sessions;
        }
    }
    EXPECT_GE(soak.steps_checked, kEvents);
    EXPECT_GT(saves, 0);
    RecordProperty("events", static_cast<int>(events));
    RecordProperty("sessions", sessions);
}

}  // namespace
