// icon_bar_test.cpp -- the icon bar: built-in buttons against their pictures, the drawn pixels
// against the layout rule, and the selection wait driven by pointer scripts
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/icon_bar.h"
#include "common/mouse.h"
#include "platform/headless/script.h"
#include "platform/mouse_driver.h"
#include "platform/program.h"
#include "platform/screen.h"

using namespace glyph;

namespace {

// These tests check the icon bar against models built independently in the test code. Character
// pictures are packed into records to compare with the built-in icons, and the same pictures
// predict every pixel of the screen after a bar is drawn. The selection wait is driven by scripted
// pointer readings, and its results are checked together with the number of readings it took,
// which shows whether it waited for the release. The bar record IconBar and the icon slots
// BarIcons are globals shared with the code under test, so tests that depend on earlier contents
// write them first.
const char* const kSavePicture[kIconRows] = {
    "########################", "#......................#", "#..............#...#...#",
    "#...###........#...#...#", "#..#...#.......#...#...#", "#..#............#.#....#",
    "#...##.....#....#.#....#", "#....##...#.#....#.....#", "#......#.#...#.........#",
    "#..#...#.#...#.........#", "#...###..#####..#####..#", "#........#...#..#......#",
    "#........#...#..#......#", "#...............###....#", "#...............#......#",
    "#...............#......#", "#...............#####..#", "#......................#",
    "#......................#", "########################",
};

// '#' is a set cell and '.' a clear one. There must be exactly 20 strings of 24 characters:
// picture_of builds a string from every row pointer, and a missing row would be a null one, while
// a short row would be indexed past its end.
const char* const kExitPicture[kIconRows] = {
    "########################", "#......................#", "#.#####................#",
    "#.#....................#", "#.#....................#", "#.####.................#",
    "#.#.........#..........#", "#.#.........#..........#", "#.#####.....#..#####...#",
    "#...........#....#.....#", "#....#...#..#....#.....#", "#....#...#..#....#.....#",
    "#.....#.#...#....#.....#", "#......#.........#.....#", "#.....#.#........#.....#",
    "#....#...#.............#", "#....#...#.............#", "#......................#",
    "#......................#", "########################",
};

using Picture = std::vector<std::string>;

// The range constructor turns the row pointers into strings, so fixed and generated pictures go
// through the same record_of and screen_mismatches.
Picture picture_of(const char* const rows[kIconRows]) {
    return Picture(rows, rows + kIconRows);
}

Picture blank_picture() {
    return Picture(kIconRows, std::string(kIconColumns, '.'));
}

// Packs a picture by setting bits directly, independently of PackIcon.
IconRecord record_of(const Picture& picture) {
    // The bytes must start at zero, since the loop only ORs bits in.
    IconRecord record = {};
    // Rows and columns count from 1, with three bytes to a row and the leftmost cell in the top
    // bit. Cell (10, 2) lands in byte 1 * 3 + 9 / 8 = 4 with the mask 0x80 >> 1 = 0x40.
    for (int r = 1; r <= kIconRows; ++r)
        for (int c = 1; c <= kIconColumns; ++c)
            if (picture[r - 1][c - 1] == '#')
                record.bytes[(r - 1) * 3 + (c - 1) / 8] |=
                    static_cast<uint8_t>(0x80 >> ((c - 1) % 8));
    return record;
}

// A lopsided test icon that differs per slot: a corner mark at the top left, a diagonal shifted
// by the slot, a bottom-right block, and the slot number as a run of cells in row 2.
Picture test_icon(int slot) {
    Picture picture = blank_picture();
    picture[0][0] = '#';
    for (int r = 1; r <= kIconRows; ++r) {
        // For slot 1 the diagonal runs from column 3 in row 1 to column 22 in row 20; for slot 3
        // it runs from column 5 to column 24. The modulo keeps the column within 1..24 for larger
        // slots.
        const int c = (r + slot) % kIconColumns + 1;
        picture[r - 1][c - 1] = '#';
    }
    for (int r = 18; r <= 20; ++r)
        for (int c = 21; c <= 24; ++c) picture[r - 1][c - 1] = '#';
    // The run covers columns 3 to slot + 2 and the diagonal crosses row 2 at column slot + 3, so
    // the two join: slot 2 sets columns 3, 4 and 5 of that row.
    for (int c = 3; c < 3 + slot; ++c) picture[1][c - 1] = '#';
    return picture;
}

// One button expected on the screen. Its origin row and column are not part of it and must keep
// the background.
struct DrawnButton {
    int x, y;  // origin: the button covers x + 1 .. x + 24, y + 1 .. y + 20
    Picture picture;
};

// Compares the whole screen with the buttons on a sentinel background.
std::string screen_mismatches(const std::vector<DrawnButton>& buttons, int on, int off,
                              int sentinel) {
    std::ostringstream report;
    int mismatches = 0;
    const uint8_t* pixels = ScreenPixels();
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            int expected = sentinel;
            // The loop has no early exit, so where buttons overlap the last in the list decides
            // the expected colour.
            for (const DrawnButton& b : buttons) {
                const int c = x - b.x;
                const int r = y - b.y;
                if (c >= 1 && c <= kIconColumns && r >= 1 && r <= kIconRows)
                    expected = b.picture[r - 1][c - 1] == '#' ? on : off;
            }
            const int actual = pixels[y * kScreenWidth + x];
            // The count goes up only for a pixel that differs, because the comparison comes first.
            // Only the first five are spelled out, which keeps the message short when a whole
            // button is misplaced.
            if (actual != expected && ++mismatches <= 5)
                report << "(" << x << ", " << y << ") is " << actual << ", expected " << expected
                       << "\n";
        }
    }
    if (mismatches > 0) report << mismatches << " pixels differ";
    // An empty string means that the whole screen matched, so callers compare with "" and a
    // failure prints the report.
    return report.str();
}

// This colour must differ from every on and off colour the tests pass, or a pixel painted outside
// a button would go unnoticed.
constexpr int kSentinel = kMagenta;

class IconBarTest : public ::testing::Test {
protected:
    // The fill needs graphics to be running, and it covers the whole screen so that
    // screen_mismatches can judge pixels outside the buttons too. If the mouse reset reports 0,
    // the fatal assertion keeps the test body from running.
    void SetUp() override {
        HeadlessReset();
        StartGraphics(kDriverEga, kModeEgaHigh, "");
        SetFillStyle(kSolidFill, kSentinel);
        Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
        ASSERT_NE(MouseReset(), 0);
    }
    void TearDown() override {
        if (GraphicsActive()) CloseGraphics();
    }
};

// The comparison takes in the whole record, so a stray bit in a cell that the picture leaves clear
// fails as well.
TEST_F(IconBarTest, BuiltInButtonsMatchTheirPictures) {
    const IconRecord save = record_of(picture_of(kSavePicture));
    const IconRecord exit = record_of(picture_of(kExitPicture));
    EXPECT_EQ(std::memcmp(SaveButtonIcon.bytes, save.bytes, kIconRecordBytes), 0);
    EXPECT_EQ(std::memcmp(ExitButtonIcon.bytes, exit.bytes, kIconRecordBytes), 0);
}

TEST_F(IconBarTest, EditorBarDrawsSaveAndExitOnlyOnTheirPixels) {
    // Set to 1 beforehand so that the 0 expected below can only come from DrawIconBar writing the
    // field.
    IconBar.HideAfterPick = 1;
    // Buttons in a row are 30 pixels apart, so the second origin is 300 + 30 = 330. The icons
    // cover x 301..324 and 331..354, y 276..295, and the columns between them must stay in the
    // sentinel colour.
    DrawIconBar(2, 300, 275, 1, kWhite, kBlue);
    EXPECT_EQ(screen_mismatches(
                  {{300, 275, picture_of(kSavePicture)}, {330, 275, picture_of(kExitPicture)}},
                  kWhite, kBlue, kSentinel),
              "");
    EXPECT_EQ(IconBar.Count, 2);
    EXPECT_EQ(IconBar.X, 300);
    EXPECT_EQ(IconBar.Y, 275);
    EXPECT_NE(IconBar.Horizontal, 0);
    EXPECT_EQ(IconBar.HideAfterPick, 0);
    // Drawing leaves the pointer as the reset left it.
    EXPECT_FALSE(MouseCursorView().visible);
}

// Buttons in a column are 25 pixels apart, so the three origins are y = 10, 35 and 60 with x fixed
// at 10. Icons that differ per slot reveal buttons drawn in the wrong order.
TEST_F(IconBarTest, ColumnOfButtonsFollowsTheLayoutRule) {
    std::vector<DrawnButton> expected;
    for (int i = 1; i <= 3; ++i) {
        BarIcons[i] = record_of(test_icon(i));
        expected.push_back({10, 10 + 25 * (i - 1), test_icon(i)});
    }
    // Slots count from 1, so the lists have one element more than there are slots and element 0 is
    // not used.
    uint16_t xs[kBarSlots + 1];
    uint16_t ys[kBarSlots + 1];
    LayOutBar(3, 10, 10, 0, xs, ys);
    DrawBarButtons(3, xs, ys, kBlue, kLightGreen);
    EXPECT_EQ(screen_mismatches(expected, kBlue, kLightGreen, kSentinel), "");
}

TEST_F(IconBarTest, AnyNonZeroHorizontalIsARowAndExtraButtonsAreBlank) {
    BarIcons[3] = record_of(test_icon(3));  // left over from an earlier bar
    // The third button must come out as a plain rectangle in the off colour, even though slot 3
    // held an icon. The 7 selects a row just as 1 does, and the record keeps it as given.
    DrawIconBar(3, 0, 100, 7, kYellow, kRed);
    EXPECT_EQ(screen_mismatches({{0, 100, picture_of(kSavePicture)},
                                 {30, 100, picture_of(kExitPicture)},
                                 {60, 100, blank_picture()}},
                                kYellow, kRed, kSentinel),
              "");
    EXPECT_EQ(IconBar.Horizontal, 7);
}

TEST_F(IconBarTest, ShortBarsStillLoadBothBuiltInButtons) {
    // Fills the slots with a pattern that is neither built-in icon, so slot 2 can match EXIT below
    // only if the one-button bar loaded it without drawing it.
    std::memset(BarIcons, 0x33, sizeof BarIcons);
    DrawIconBar(1, 300, 275, 1, kWhite, kBlue);
    EXPECT_EQ(screen_mismatches({{300, 275, picture_of(kSavePicture)}}, kWhite, kBlue, kSentinel),
              "");
    EXPECT_EQ(std::memcmp(BarIcons[2].bytes, ExitButtonIcon.bytes, kIconRecordBytes), 0);
    EXPECT_EQ(IconBar.Count, 1);

    // A wrong count beforehand shows that a bar with no buttons still stores its 0.
    IconBar.Count = 9;
    DrawIconBar(0, 300, 275, 1, kWhite, kBlue);
    EXPECT_EQ(IconBar.Count, 0);
    EXPECT_EQ(std::memcmp(BarIcons[1].bytes, SaveButtonIcon.bytes, kIconRecordBytes), 0);
    EXPECT_EQ(screen_mismatches({{300, 275, picture_of(kSavePicture)}}, kWhite, kBlue, kSentinel),
              "");  // unchanged: the count-0 bar drew nothing
}

TEST_F(IconBarTest, CountsAboveThirtyTwoAreCut) {
    // The guard words follow the y list directly, so a write to ys[33] or just beyond it would
    // change them. That is where a layout that did not cut its count to 32 would go.
    struct {
        uint16_t xs[kBarSlots + 1];
        uint16_t ys[kBarSlots + 1];
        uint16_t guard[8];
    } lists;
    std::memset(&lists, 0xEE, sizeof lists);
    LayOutBar(255, 5, 7, 1, lists.xs, lists.ys);
    // The 32nd button is 31 steps from the first: 5 + 30 * 31 = 935. In a row the y stays at 7.
    EXPECT_EQ(lists.xs[32], 5 + 30 * 31);
    EXPECT_EQ(lists.ys[32], 7);
    for (uint16_t word : lists.guard) EXPECT_EQ(word, 0xEEEE);

    DrawIconBar(40, 0, 0, 0, kWhite, kBlue);
    EXPECT_EQ(IconBar.Count, 32);
}

// Coordinates are 16-bit and wrap past 65535. In the row the third x is 65560 - 65536 = 24; in the
// column the second y is 65555 - 65536 = 19, and x stays at 65500.
TEST_F(IconBarTest, LayoutWrapsInSixteenBits) {
    uint16_t xs[kBarSlots + 1];
    uint16_t ys[kBarSlots + 1];
    LayOutBar(3, 65500, 65530, 1, xs, ys);
    EXPECT_EQ(xs[3], static_cast<uint16_t>(65500 + 60));
    LayOutBar(3, 65500, 65530, 0, xs, ys);
    EXPECT_EQ(ys[2], static_cast<uint16_t>(65530 + 25));
    EXPECT_EQ(xs[3], 65500);
}

// ---- the selection wait

struct Step {
    uint16_t x, y, buttons;
};

// The fields are in the order in which run_wait_cases hands them to the IconBar record.
struct BarGeometry {
    uint8_t count;
    uint16_t x, y;
    uint8_t horizontal, hide_after_pick;
};

struct WaitCase {
    const char* what;
    std::vector<Step> steps;
    uint8_t choice;
    uint16_t buttons;  // of the ending poll; X, Y are those of the first step with a button down
    int polls;         // script steps taken: the release wait takes more than the press
    bool visible;      // pointer afterwards
    uint8_t shape;     // cursor shape last set
};

// Compares both masks and the hotspot with the shape table, as the view holds the cursor's
// contents and not a shape number. An empty string means a match; shape must be a valid index into
// CursorShapes.
std::string cursor_mismatch(uint8_t shape) {
    const CursorView view = MouseCursorView();
    const CursorShape& want = CursorShapes[shape];
    if (std::memcmp(view.screen_mask, want.screen_mask, sizeof view.screen_mask) != 0 ||
        std::memcmp(view.cursor_mask, want.cursor_mask, sizeof view.cursor_mask) != 0 ||
        view.hotspot_x != want.hotspot_x || view.hotspot_y != want.hotspot_y)
        return "cursor is not shape " + std::to_string(shape);
    return "";
}

void run_wait_cases(const BarGeometry& bar, const std::vector<WaitCase>& cases) {
    for (const WaitCase& k : cases) {
        SCOPED_TRACE(k.what);
        // Starting over for every case keeps the script position, the pointer's visibility and its
        // shape from carrying over to the next one.
        HeadlessReset();
        StartGraphics(kDriverEga, kModeEgaHigh, "");
        // A fatal assertion returns from this helper, so the remaining cases of the table are not
        // run.
        ASSERT_NE(MouseReset(), 0);
        IconBar = {bar.count, bar.x, bar.y, bar.horizontal, bar.hide_after_pick};
        // Copied to check at the end that the wait changes nothing in the record, not even a count
        // above 32.
        const IconBarRecord before = IconBar;
        // A shape the wait never asks for, so each case shows the shape its last poll set.
        MouseSetCursor(kUprightHandCursor);
        std::vector<ScriptStep> script;
        for (const Step& s : k.steps) script.push_back({ScriptStep::kReading, s.x, s.y, s.buttons});
        HeadlessSetPointerScript(script.data(), static_cast<int>(script.size()));
        // The wait reports the position of the first reading with a button down, wherever the
        // pointer is released, so the expected x and y are taken from that step.
        const Step* press = nullptr;
        for (const Step& s : k.steps)
            if (press == nullptr && s.buttons != 0) press = &s;
        ASSERT_NE(press, nullptr);

        // No case expects 99, so a wait that leaves the choice unset fails.
        uint8_t choice = 99;
        uint16_t x = 0, y = 0, buttons = 0;
        try {
            // A wait that polls more often than the script allows ends in ProgramEnd. It is caught
            // here so that it fails this case alone and the next ones still run.
            WaitIconBarSelection(choice, x, y, buttons);
        } catch (const ProgramEnd&) {
            ADD_FAILURE() << "the wait ran past the end of the pointer script";
            continue;
        }
        EXPECT_EQ(choice, k.choice);
        EXPECT_EQ(x, press->x);
        EXPECT_EQ(y, press->y);
        EXPECT_EQ(buttons, k.buttons);
        // The number of readings tells the two endings apart: a click that returns at once leaves
        // its release unread.
        EXPECT_EQ(HeadlessStepsTaken(), k.polls);
        EXPECT_EQ(MouseCursorView().visible, k.visible);
        EXPECT_EQ(cursor_mismatch(k.shape), "");
        EXPECT_EQ(std::memcmp(&before, &IconBar, sizeof IconBar), 0);
    }
}

// A press, its release, and nothing after: a wait that returns at once has taken one step, one
// that waited for the release two.
std::vector<Step> click(uint16_t x, uint16_t y, uint16_t buttons = 1) {
    return {{x, y, buttons}, {x, y, 0}};
}

constexpr int kAtOnce = 1;
constexpr int kAfterRelease = 2;
constexpr bool kVisible = true;
constexpr bool kHidden = false;

// The editor's bar, a row of 2 from (300, 275): the hit box spans x 301..352, y 276..293.
TEST_F(IconBarTest, EditorBarSelection) {
    // A left press inside the hit box waits for the release even when it selects nothing: x = 324
    // to 329 lies between the ranges of the two buttons and gives choice 0 after two readings.
    // SAVE answers up to x = 323 and EXIT from its origin column 330, one pixel before its
    // picture. Outside the box, or with another button, the wait ends at the press with 0. Shape 2
    // goes with a pointer inside the box and shape 1 with one outside.
    const BarGeometry bar = {2, 300, 275, 1, 0};
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    run_wait_cases(bar, {
        {"left on SAVE", click(310, 280), 1, 1, kAfterRelease, kVisible, 2},
        {"box corner, top left", click(301, 276), 1, 1, kAfterRelease, kVisible, 2},
        {"last column of SAVE", click(324, 280), 0, 1, kAfterRelease, kVisible, 2},
        {"gap before EXIT", click(329, 280), 0, 1, kAfterRelease, kVisible, 2},
        {"untouched column before EXIT", click(330, 280), 2, 1, kAfterRelease, kVisible, 2},
        {"box corner, bottom right", click(352, 293), 2, 1, kAfterRelease, kVisible, 2},
        {"origin column", click(300, 280), 0, 1, kAtOnce, kVisible, 1},
        {"origin row", click(310, 275), 0, 1, kAtOnce, kVisible, 1},
        {"EXIT's last columns", click(353, 280), 0, 1, kAtOnce, kVisible, 1},
        {"EXIT's very last column", click(354, 280), 0, 1, kAtOnce, kVisible, 1},
        {"second-last row", click(310, 294), 0, 1, kAtOnce, kVisible, 1},
        {"last row", click(340, 295), 0, 1, kAtOnce, kVisible, 1},
        {"far away", click(5, 5), 0, 1, kAtOnce, kVisible, 1},
        {"right on SAVE", click(310, 280, 2), 0, 2, kAtOnce, kVisible, 2},
        {"middle on EXIT", click(340, 280, 4), 0, 4, kAtOnce, kVisible, 2},
        {"left and right together", click(310, 280, 3), 0, 3, kAtOnce, kVisible, 2},
        {"right joins the held left", {{310, 280, 1}, {310, 280, 3}, {310, 280, 0}}, 1, 1, 2,
         kVisible, 2},
        {"released elsewhere", {{310, 280, 1}, {340, 280, 1}, {600, 10, 0}}, 1, 1, 3, kVisible, 2},
        {"hover in, out, then press inside",
         {{310, 280, 0}, {5, 5, 0}, {340, 280, 0}, {340, 280, 1}, {340, 280, 0}}, 2, 1, 5,
         kVisible, 2},
        {"hover on the bar, press outside", {{310, 280, 0}, {100, 100, 2}, {0, 0, 0}}, 0, 2, 2,
         kVisible, 1},
    });
    // clang-format on
}

// Menus from (10, 10) as the demonstration builds them: a column, the pointer hidden after a pick.
TEST_F(IconBarTest, MenuColumnOfOneSelection) {
    // With one button the box spans x 11..32 and y 11..28, so the icon's last two rows and columns
    // are outside it and a press there ends at once. The pointer is hidden only after a left click
    // inside the box; the other endings leave it visible.
    const BarGeometry bar = {1, 10, 10, 0, 1};
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    run_wait_cases(bar, {
        {"top of the box", click(20, 11), 1, 1, kAfterRelease, kHidden, 2},
        {"bottom of the box", click(32, 28), 1, 1, kAfterRelease, kHidden, 2},
        {"icon's second-last row", click(20, 29), 0, 1, kAtOnce, kVisible, 1},
        {"origin row", click(20, 10), 0, 1, kAtOnce, kVisible, 1},
        {"icon's second-last column", click(33, 20), 0, 1, kAtOnce, kVisible, 1},
        {"icon's last column", click(34, 20), 0, 1, kAtOnce, kVisible, 1},
        {"origin column", click(10, 20), 0, 1, kAtOnce, kVisible, 1},
        {"right on the icon", click(20, 20, 2), 0, 2, kAtOnce, kVisible, 2},
    });
    // clang-format on
}

// The box now reaches down to 10 + 25 + 18 = 53. Icon 1 answers up to y = 29, one row further than
// when it stood alone, because the box no longer ends at 28. Rows 30 to 34 select nothing, yet a
// left click there still waits for the release and hides the pointer. Icon 2 answers from its
// origin row, 35.
TEST_F(IconBarTest, MenuColumnOfTwoSelection) {
    const BarGeometry bar = {2, 10, 10, 0, 1};
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    run_wait_cases(bar, {
        {"last row of icon 1's range", click(20, 29), 1, 1, kAfterRelease, kHidden, 2},
        {"icon 1's own last row", click(20, 30), 0, 1, kAfterRelease, kHidden, 2},
        {"between the icons", click(20, 31), 0, 1, kAfterRelease, kHidden, 2},
        {"just before icon 2", click(20, 34), 0, 1, kAfterRelease, kHidden, 2},
        {"untouched row before icon 2", click(11, 35), 2, 1, kAfterRelease, kHidden, 2},
        {"bottom of the box", click(32, 53), 2, 1, kAfterRelease, kHidden, 2},
        {"icon 2's second-last row", click(20, 54), 0, 1, kAtOnce, kVisible, 1},
        {"icon 2's last column", click(34, 40), 0, 1, kAtOnce, kVisible, 1},
        {"middle between the icons", click(20, 32, 4), 0, 4, kAtOnce, kVisible, 2},
    });
    // clang-format on
}

// Icon origins are at y = 10, 35, 60, 85 and 110. Icon 3 therefore answers from 60 to 79, rows 80
// to 84 select nothing, and the box ends at 110 + 18 = 128.
TEST_F(IconBarTest, MenuColumnOfFiveSelection) {
    const BarGeometry bar = {5, 10, 10, 0, 1};
    // Kept as written: a table in columns, which the formatter would break apart.
    // clang-format off
    run_wait_cases(bar, {
        {"icon 3's range ends", click(20, 79), 3, 1, kAfterRelease, kHidden, 2},
        {"icon 3's own last row", click(20, 80), 0, 1, kAfterRelease, kHidden, 2},
        {"just before icon 4", click(20, 84), 0, 1, kAfterRelease, kHidden, 2},
        {"icon 4's range starts", click(20, 85), 4, 1, kAfterRelease, kHidden, 2},
        {"icon 5's first row", click(20, 110), 5, 1, kAfterRelease, kHidden, 2},
        {"bottom of the box", click(20, 128), 5, 1, kAfterRelease, kHidden, 2},
        {"below the box", click(20, 129), 0, 1, kAtOnce, kVisible, 1},
        {"right edge of the box", click(32, 60), 3, 1, kAfterRelease, kHidden, 2},
    });
    // clang-format on
}

// A bar without buttons is never hit; more than 32 buttons are cut to 32.
TEST_F(IconBarTest, EmptyAndOversizedBars) {
    // With no buttons there is no hit box, so even a press where SAVE would be ends at once with
    // shape 1.
    run_wait_cases({0, 300, 275, 1, 0},
                   {
                       {"where SAVE would be", click(310, 280), 0, 1, kAtOnce, kVisible, 1},
                       {"right button", click(0, 0, 2), 0, 2, kAtOnce, kVisible, 1},
                   });
    run_wait_cases({0, 10, 10, 0, 1},
                   {
                       {"where a menu icon would be", click(20, 20), 0, 1, kAtOnce, kVisible, 1},
                   });
    // Button 21 starts at x = 30 * 20 = 600, so x = 620 is on it. The count in the record must
    // still be 200 afterwards, since the wait cuts only its own use of it.
    run_wait_cases({200, 0, 0, 1, 0},
                   {
                       {"button 21 of a cut row", click(620, 5), 21, 1, kAfterRelease, kVisible, 2},
                   });
}

// The wait does not need the button to be up when it starts. A button still held from before
// counts as a press, and outside the box that ends the call at its first reading.
TEST_F(IconBarTest, HeldButtonEndsEveryWaitAtOnce) {
    IconBar = {2, 300, 275, 1, 0};
    const ScriptStep held[] = {{ScriptStep::kReading, 100, 100, 1},
                               {ScriptStep::kReading, 101, 100, 1},
                               {ScriptStep::kReading, 310, 280, 0}};
    HeadlessSetPointerScript(held, 3);
    for (int call = 1; call <= 2; ++call) {
        uint8_t choice = 99;
        uint16_t x = 0, y = 0, buttons = 0;
        WaitIconBarSelection(choice, x, y, buttons);
        EXPECT_EQ(choice, 0);
        EXPECT_EQ(buttons, 1);
        // The first call reads x = 100 and the second x = 101, so each took exactly one reading.
        // The third step, over SAVE, stays unread.
        EXPECT_EQ(x, 99 + call);
        EXPECT_EQ(HeadlessStepsTaken(), call);
    }
}

// The first wait uses the press and the release and hides the pointer. The second ends on a right
// press far from the bar, which hides nothing, so a visible pointer shows that the wait itself
// turned it on again.
TEST_F(IconBarTest, EveryWaitShowsThePointerAgain) {
    IconBar = {1, 10, 10, 0, 1};
    const ScriptStep steps[] = {{ScriptStep::kReading, 20, 20, 1},
                                {ScriptStep::kReading, 20, 20, 0},
                                {ScriptStep::kReading, 200, 200, 2}};
    HeadlessSetPointerScript(steps, 3);
    uint8_t choice = 0;
    uint16_t x = 0, y = 0, buttons = 0;
    WaitIconBarSelection(choice, x, y, buttons);
    EXPECT_EQ(choice, 1);
    EXPECT_FALSE(MouseCursorView().visible);
    WaitIconBarSelection(choice, x, y, buttons);
    EXPECT_EQ(choice, 0);
    EXPECT_TRUE(MouseCursorView().visible);
}

}  // namespace
