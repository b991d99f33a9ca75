// headless_run.cpp -- runs the whole editor on the headless stand-in as its own process, so a test
// can run it as an unprivileged user. Arguments: pointer readings "x,y,buttons" (or "close"); the
// typed input is standard input. Writes the console transcript to standard output and exits with
// the editor's exit code.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/headless/script.h"

int main(int argc, char** argv) {
    std::vector<ScriptStep> steps;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "close") == 0) {
            steps.push_back({ScriptStep::kClose, 0, 0, 0});
            continue;
        }
        unsigned x = 0, y = 0, buttons = 0;
        if (std::sscanf(argv[i], "%u,%u,%u", &x, &y, &buttons) != 3) {
            std::fprintf(stderr, "headless_run: not a reading: %s\n", argv[i]);
            return 2;
        }
        steps.push_back({ScriptStep::kReading, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                         static_cast<uint16_t>(buttons)});
    }
    std::string input;
    int ch;
    while ((ch = std::getchar()) != EOF) input.push_back(static_cast<char>(ch));

    HeadlessReset();
    HeadlessSetInput(input.c_str());
    HeadlessSetPointerScript(steps.data(), static_cast<int>(steps.size()));
    const int code = GlyphwrMain();
    std::fputs(HeadlessTranscript(), stdout);
    return code;
}
