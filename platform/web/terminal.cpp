// terminal.cpp -- the console's terminal in a web page: a terminal element beside the canvas shows
// the output, and host/lines.mjs edits typed lines there as a terminal's line mode does
// SPDX-License-Identifier: MIT
#include <emscripten.h>

#include "platform/backend.h"
#include "platform/terminal/keys.h"
#include "platform/web/web.h"

// The next typed byte, -1 at the input's end (Ctrl-D at the start of a line), or kNoByte when
// nothing has been typed yet. `raw`: keys one at a time, not echoed; otherwise whole lines,
// echoed and edited as they are typed.
EM_JS(int, web_take_byte, (int raw), { return glyphHost.takeByte(!!raw); });
EM_JS(int, web_bytes_queued, (void), { return glyphHost.bytesQueued(); });
EM_JS(void, web_discard_typed, (void), { glyphHost.discardTyped(); });
EM_JS(void, web_write, (const char* bytes, int length), { glyphHost.write(bytes, length); });

namespace glyph {

constexpr int kNoByte = -2;

static int next_byte(bool raw) {
    for (;;) {
        const int b = web_take_byte(raw ? 1 : 0);
        if (b != kNoByte) return b;
        // What the program drew before it asked is shown while it waits; a resized canvas is
        // redrawn. Pointer events stay queued for the next driver call.
        WebServiceWindow();
        WebWait(WindowIsOpen() ? kWebWaitKeys | kWebWaitResize : kWebWaitKeys, -1);
    }
}

// The page's terminal sends a key's whole escape sequence at once.
struct PageKeys final : KeyBytes {
    int Next() override { return next_byte(true); }
    bool MoreFollows() override { return web_bytes_queued() > 0; }
};

static KeyParser keys;

int TerminalReadByte(bool raw) {
    if (!raw) {
        DropQueuedKey(keys);
        return next_byte(false);
    }
    PageKeys bytes;
    return ParseKey(keys, bytes);
}

// A line that the console edits takes the page's keys as they are typed, as on a terminal.
bool TerminalLineEditBegin() {
    DropQueuedKey(keys);
    return true;
}

int TerminalReadEditByte() {
    return next_byte(true);
}

void TerminalLineEditEnd() {}

void TerminalDiscardTypeAhead() {
    DropTypedAhead(keys);
    web_discard_typed();
}

// The page's terminal echoes typed lines, as a terminal in line mode does.
bool TerminalEchoesInput() {
    return true;
}

bool TerminalWrite(const char* bytes, int length) {
    if (length > 0) web_write(bytes, length);
    return true;
}

// The page's terminal shows UTF-8, and its typed characters arrive as UTF-8.
bool TerminalUsesUtf8() {
    return true;
}

// The page's terminal understands the escape sequences for clearing and cursor moves.
bool TerminalOutputIsTty() {
    return true;
}

void TerminalRestore() {}

void TerminalGiveBack() {}

}  // namespace glyph
