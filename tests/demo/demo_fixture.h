// demo_fixture.h -- a fresh headless machine and a fresh temp folder for each demonstration test,
// with a lopsided icon library whose every icon differs from its mirror images
// SPDX-License-Identifier: MIT
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "tests/support/temp_folder.h"

using namespace glyph;

// Cell (column, row) of icon k of the test library, both from 1. Cell (1, 1) is on in every icon
// and (24, 1), (1, 20) and (24, 20) are off, so a mirrored or flipped icon cannot pass; the rest is
// a pattern that differs from icon to icon and from row to row.
bool TestIconCell(int icon, int column, int row);

// The 60 bytes of icon k of the test library, packed here bit by bit (independently of the code
// under test).
std::vector<uint8_t> TestIconRecord(int icon);

// Pointer script steps.
ScriptStep Reading(uint16_t x, uint16_t y, uint16_t buttons);
ScriptStep CloseStep();

// The seven explanation lines and the A/B/C question, as the transcript shows them.
extern const std::string kDialogueHead;

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of `name` in the temp folder.
    std::string Path(const std::string& name) const;
    void WriteFile(const std::string& name, const std::string& bytes) const;
    // The 32-icon test library, plus `extra_bytes` zero bytes (a negative count cuts it short).
    void WriteTestLibrary(const std::string& name, int extra_bytes = 0) const;

    // Runs glyphtry in process with typed `input` and the pointer `script`; returns its exit code.
    int RunDemo(const std::string& input, const std::vector<ScriptStep>& script = {});

    // Checks every pixel of the top-left 48 x 150 corner: the menu of `icons` (library numbers in
    // menu order) drawn blue on light green from (10, 10), everything else still black.
    void ExpectMenuPixels(const std::vector<int>& icons) const;
    // Checks the 8 x 14 console cells of `text` from text column `column`, row `row`: each glyph in
    // light grey on black.
    void ExpectConsoleText(int column, int row, const std::string& text) const;

    TempFolder temp_{"glyphtry"};
    const std::string temp_dir_ = temp_.Path();
    std::string old_cwd_;
};
