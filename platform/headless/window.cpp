// window.cpp -- the headless stand-in for the window: no display, pointer states from a script,
// warps recorded so a test can see where the program put the pointer
// SPDX-License-Identifier: MIT
#include <cstring>

#include "platform/backend.h"
#include "platform/headless/resets.h"
#include "platform/headless/script.h"
#include "platform/internal.h"
#include "platform/program.h"

namespace glyph {

namespace {

constexpr int kMaxScriptSteps = 4096;

struct HeadlessWindow {
    bool display_available;
    bool mouse_present;
    bool open;
    ScriptStep steps[kMaxScriptSteps];
    int step_count;
    int steps_taken;
    int warp_x, warp_y;
    void (*watcher)(int step);
};

HeadlessWindow headless = {true, true, false, {}, 0, 0, -1, -1, nullptr};

}  // namespace

bool WindowCanOpen() {
    return headless.display_available;
}

const char* WindowUnavailableText() {
    return "no display is available";
}

void WindowOpen(const char*) {
    headless.open = true;
}

void WindowClose() {
    headless.open = false;
}

bool WindowIsOpen() {
    return headless.open;
}

// Each call that reads the mouse takes the next step; a used-up script ends the program, so a test
// never hangs on a wait that its script did not satisfy.
void WindowPump() {
    if (headless.watcher) headless.watcher(headless.steps_taken);
    if (headless.steps_taken >= headless.step_count) throw ProgramEnd{kScriptEndedCode};
    const ScriptStep& step = headless.steps[headless.steps_taken++];
    if (step.kind == ScriptStep::kClose)
        MouseDriverCloseRequested();
    else if (step.kind == ScriptStep::kSignal)
        HeadlessSignal(step.buttons);
    else
        MouseDriverFeed(step.x, step.y, step.buttons);
}

void HeadlessSignal(int signal_number) {
    if (!NoteEndingSignal(signal_number)) {
        FilesRemoveTempFiles();
        throw ProgramEnd{128 + signal_number};
    }
    CheckSignal();
}

void WindowWarpPointer(int x, int y) {
    headless.warp_x = x;
    headless.warp_y = y;
}

bool PointerDevicePresent() {
    return headless.mouse_present;
}

void HeadlessWindowReset() {
    headless.display_available = true;
    headless.mouse_present = true;
    headless.open = false;
    headless.step_count = 0;
    headless.steps_taken = 0;
    headless.warp_x = -1;
    headless.warp_y = -1;
    headless.watcher = nullptr;
}

void HeadlessSetPointerScript(const ScriptStep* steps, int count) {
    if (count < 0) count = 0;
    if (count > kMaxScriptSteps) count = kMaxScriptSteps;
    if (count > 0) std::memcpy(headless.steps, steps, sizeof(ScriptStep) * count);
    headless.step_count = count;
    headless.steps_taken = 0;
}

int HeadlessStepsTaken() {
    return headless.steps_taken;
}

void HeadlessSetStepWatcher(void (*watcher)(int step)) {
    headless.watcher = watcher;
}

void HeadlessSetDisplayAvailable(bool available) {
    headless.display_available = available;
}

void HeadlessSetMousePresent(bool present) {
    headless.mouse_present = present;
}

void HeadlessLastWarp(int& x, int& y) {
    x = headless.warp_x;
    y = headless.warp_y;
}

int WindowWaitFd() {
    return -1;
}

int WindowServiceWhileWaiting() {
    return -1;
}

}  // namespace glyph
