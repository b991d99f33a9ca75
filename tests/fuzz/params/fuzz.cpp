// fuzz.cpp -- fuzz entry for the demonstration's parameter file: any bytes give a name line
// of at most 255 characters without its line end and an echo of exactly the numbers stored, or
// the invalid-number report, or the refusal of a first line too long to be a file name
// SPDX-License-Identifier: MIT
#include <cstring>
#include <string>

#include "demo/demo.h"
#include "platform/files.h"
#include "platform/headless/script.h"
#include "platform/program.h"
#include "tests/fuzz/fuzz_file.h"

using namespace glyph;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char path[64];
    FuzzWriteFile("params_fuzz", data, size, path);
    const int first_free = FuzzFirstFreeFd();
    HeadlessReset();
    std::memset(&DemoParams, 0xA5, sizeof DemoParams);
    const std::string typed = std::string("b") + path + "\n";
    HeadlessSetInput(typed.c_str());
    int code = 0;
    try {
        ReadDemoParams();
    } catch (const ProgramEnd& end) {
        code = end.code;
    }
    FuzzCloseLeftOpen(first_free);
    unlink(path);
    const std::string transcript = HeadlessTranscript();
    if (code == 1) {
        FuzzCheck(transcript.find(
                      ": its first line is longer than the 255 characters of a file name\n") !=
                  std::string::npos);
        return 0;
    }
    if (code != 0) {
        FuzzCheck(code == 106);
        FuzzCheck(transcript.find("Runtime error 106 at read " + std::string(path) + ".\n") !=
                  std::string::npos);
        return 0;
    }
    const size_t name_length = strnlen(DemoParams.IconFileName, sizeof DemoParams.IconFileName);
    // At most 255 characters, of at most four bytes each: every byte that is no UTF-8 continuation
    // starts a character of its own.
    size_t starts = 0;
    for (size_t i = 0; i < name_length; ++i)
        if ((static_cast<unsigned char>(DemoParams.IconFileName[i]) & 0xC0) != 0x80) ++starts;
    FuzzCheck(starts <= size_t(kDemoFileNameMax) && name_length < size_t(kTextLineBytes));
    FuzzCheck(std::memchr(DemoParams.IconFileName, '\r', name_length) == nullptr);
    FuzzCheck(std::memchr(DemoParams.IconFileName, 26, name_length) == nullptr);
    // The echo after the typed name is the stored list, up to and including its first 0.
    std::string echo;
    for (int k = 0; k < kMenuListLength; ++k) {
        echo += "@" + std::to_string(DemoParams.IconList[k]);
        if (DemoParams.IconList[k] == 0) break;
    }
    const std::string after_name = std::string(path) + "\n";
    const size_t at = transcript.rfind(after_name);
    FuzzCheck(at != std::string::npos && transcript.substr(at + after_name.size()) == echo);
    return 0;
}
