// main.cpp -- glyphwr, the icon editor: starts the platform, runs the editor, returns its exit code
#include <cstdio>
#include <exception>

#include "editor/editor.h"
#include "platform/program.h"

int main() {
    SetProgramName("glyphwr");
    int code = 0;
    try {
        PlatformStart();
        code = GlyphwrMain();
    } catch (const ProgramEnd& end) {
        code = end.code;
    } catch (const SignalEnd& end) {
        code = 128 + end.signal_number;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "glyphwr: %s\n", failure.what());
        code = 1;
    } catch (...) {
        std::fputs("glyphwr: stopped by an unexpected failure\n", stderr);
        code = 1;
    }
    PlatformShutdown();
    return code;
}
