// main.cpp -- glyphtry, the icon menu demonstration
#include <cstdio>
#include <exception>

#include "demo/demo.h"
#include "platform/program.h"

int main() {
    SetProgramName("glyphtry");
    int code = 0;
    try {
        PlatformStart();
        code = GlyphtryMain();
    } catch (const ProgramEnd& end) {
        code = end.code;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "glyphtry: %s\n", failure.what());
        code = 1;
    } catch (...) {
        std::fputs("glyphtry: stopped by an unexpected failure\n", stderr);
        code = 1;
    }
    PlatformShutdown();
    return code;
}
