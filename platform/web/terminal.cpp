// terminal.cpp -- the console's terminal in a web page: a terminal element beside the canvas shows
// the output, and host.js edits typed lines there as a terminal's line mode does
#include <emscripten.h>

#include "platform/backend.h"
#include "platform/web/web.h"

// The next typed byte, -1 at the input's end (Ctrl-D at the start of a line), or kNoByte when
// nothing has been typed yet. `raw`: keys one at a time, not echoed; otherwise whole lines,
// echoed and edited as they are typed.
EM_JS(int, web_take_byte, (int raw), { return glyphHost.takeByte(!!raw); });
EM_JS(void, web_write, (const char* bytes, int length), { glyphHost.write(bytes, length); });

constexpr int kNoByte = -2;

int TerminalReadByte(bool raw) {
    for (;;) {
        const int b = web_take_byte(raw ? 1 : 0);
        if (b != kNoByte) return b;
        // What the program drew before it asked is shown while it waits; a resized canvas is
        // redrawn. Pointer events stay queued for the next driver call.
        WebServiceWindow();
        WebWait(WindowIsOpen() ? kWebWaitKeys | kWebWaitResize : kWebWaitKeys, -1);
    }
}

// The page's terminal echoes typed lines, as a terminal in line mode does.
bool TerminalEchoesInput() {
    return true;
}

void TerminalWrite(const char* bytes, int length) {
    if (length > 0) web_write(bytes, length);
}

// The page's terminal understands the escape sequences for clearing and cursor moves.
bool TerminalOutputIsTty() {
    return true;
}

void TerminalRestore() {}
