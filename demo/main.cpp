// main.cpp -- glyphtry, the icon menu demonstration
#include "demo/demo.h"
#include "platform/program.h"

int main() {
    SetProgramName("glyphtry");
    PlatformStart();
    const int code = GlyphtryMain();
    PlatformShutdown();
    return code;
}
