// platform_helper.cpp -- a small program for the platform tests that need a real process: another
// user, a signal, a terminal
//
//   platform_helper save NAME BYTE   writes 32 records of BYTE to NAME through a safe replace
//   platform_helper explain-save NAME BYTE
//                                    as save, and after a failed open, write or close prints
//                                    FileErrorText's words on a line of their own
//   platform_helper rescue NAME BYTE writes 32 records of BYTE as the rescue of the library NAME and
//                                    prints the four lines of its result: "file=", "beside=",
//                                    "folder=", "elsewhere="; the exit code is its error number
//   platform_helper open NAME        opens NAME as an existing record file, reading and writing
//   platform_helper hold NAME        starts a safe replace of NAME, writes one record, prints
//                                    "ready" and waits for a signal
//   platform_helper hold-on-cue NAME prints "ready", waits for a key, then does as "hold" does
//   platform_helper save-on-cue NAME BYTE
//                                    starts a save as "save" does and writes its records, prints
//                                    "ready", and closes it once a key comes
//   platform_helper slow-save NAME BYTE MICROSECONDS
//                                    saves as "save" does, printing a character at each step ("r"
//                                    before the open, "o" after it, "." after each record, "c"
//                                    before the close) and sleeping that long after each, so that
//                                    a kill can be aimed at any step of the save
//   platform_helper keys             prints "ready", then the code of each key read until "q",
//                                    then reads one line and prints "line=" and the line
//   platform_helper line N FILE      prints "ready", reads one line of at most N characters on
//                                    the terminal and writes it to FILE
//   platform_helper exit-in-key      prints "ready" and waits for a key; another thread calls
//                                    exit(3) half a second later
//   platform_helper catch NAME       as hold, but catching ending signals and waiting for keys:
//                                    prints "noticed N" when the wait acts on signal N
//   platform_helper catch-busy NAME  as hold, catching ending signals, with no wait to notice one
//   platform_helper crash NAME       as hold, then a fault of the machine (a write to a page
//                                    that may not be touched)
// Failures end it with the run-time report on standard output; the exit code is the error number.
// SPDX-License-Identifier: MIT
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <sys/mman.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/run.h"
#include "tests/support/console_numbers.h"

using namespace glyph;

static int run(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "keys") == 0) {
        WriteText("ready\n");
        for (int key = 0; key != 'q';) {
            key = ReadKey();
            WriteInt(key);
            WriteChar(' ');
        }
        WriteLineBreak();
        char line[kConsoleLineMax * kCharBytesMax + 1];
        ReadLine(line, kConsoleLineMax);
        WriteText("line=");
        WriteText(line);
        WriteLineBreak();
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "line") == 0) {
        WriteText("ready\n");
        char line[kConsoleLineMax * kCharBytesMax + 1];
        ReadLine(line, std::atoi(argv[2]));
        FILE* out = std::fopen(argv[3], "w");
        if (!out) return 1;
        std::fprintf(out, "%s\n", line);
        std::fclose(out);
        WriteText("done\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "exit-in-key") == 0) {
        WriteText("ready\n");
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::exit(3);
        }).detach();
        ReadKey();
        return 0;
    }
    if (argc < 3) return 2;
    const char* mode = argv[1];
    const char* name = argv[2];
    unsigned char record[kRecordSize];
    std::memset(record, argc > 3 ? std::atoi(argv[3]) : 'r', sizeof record);
    RecordFile file;
    if (std::strcmp(mode, "explain-save") == 0) {
        const auto explain = [&](int error, const char* what) {
            if (error == kIoOk) return false;
            WriteRunTimeReport(error, what, name);
            WriteText(FileErrorText(error));
            WriteLineBreak();
            return true;
        };
        int error = OpenRecordFileReplacing(file, name);
        if (explain(error, "create")) return error;
        for (int n = 1; n <= 32; ++n) {
            error = WriteRecord(file, record);
            if (explain(error, "write")) {
                AbandonRecordFile(file);
                return error;
            }
        }
        error = CloseRecordFile(file);
        if (explain(error, "close")) return error;
    } else if (std::strcmp(mode, "rescue") == 0) {
        static unsigned char bytes[32 * kRecordSize];
        std::memset(bytes, record[0], sizeof bytes);
        static RescueResult result;
        const int error = WriteRescueFile(name, bytes, int(sizeof bytes), result);
        const char* const lines[] = {"file=",        result.file,      "\nbeside=",
                                     result.beside,  "\nfolder=",      result.state_folder,
                                     "\nelsewhere=", result.elsewhere, "\n"};
        for (const char* line : lines) WriteText(line);
        return error;
    } else if (std::strcmp(mode, "save") == 0) {
        CheckIo(OpenRecordFileReplacing(file, name), "create", name);
        for (int n = 1; n <= 32; ++n) CheckIo(WriteRecord(file, record), "write", name);
        CheckIo(CloseRecordFile(file), "close", name);
    } else if (std::strcmp(mode, "save-on-cue") == 0) {
        CheckIo(OpenRecordFileReplacing(file, name), "create", name);
        for (int n = 1; n <= 32; ++n) CheckIo(WriteRecord(file, record), "write", name);
        TerminalWrite("ready\n", 6);
        ReadKey();
        CheckIo(CloseRecordFile(file), "close", name);
    } else if (std::strcmp(mode, "slow-save") == 0 && argc > 4) {
        const long micros = std::atol(argv[4]);
        const struct timespec pause_time = {micros / 1000000, (micros % 1000000) * 1000};
        prctl(PR_SET_TIMERSLACK, 1UL);  // sleeps as short as asked
        const auto step = [&](const char* mark) {
            TerminalWrite(mark, 1);
            nanosleep(&pause_time, nullptr);
        };
        step("r");
        CheckIo(OpenRecordFileReplacing(file, name), "create", name);
        step("o");
        for (int n = 1; n <= 32; ++n) {
            CheckIo(WriteRecord(file, record), "write", name);
            step(".");
        }
        step("c");
        CheckIo(CloseRecordFile(file), "close", name);
    } else if (std::strcmp(mode, "open") == 0) {
        CheckIo(OpenRecordFile(file, name), "open", name);
        CheckIo(CloseRecordFile(file), "close", name);
    } else if (std::strcmp(mode, "catch") == 0 || std::strcmp(mode, "catch-busy") == 0) {
        CatchEndingSignals(true);
        CheckIo(OpenRecordFileReplacing(file, name), "create", name);
        CheckIo(WriteRecord(file, record), "write", name);
        TerminalWrite("ready\n", 6);
        if (std::strcmp(mode, "catch-busy") == 0) {
            for (;;) pause();
        }
        try {
            for (;;) ReadKey();
        } catch (const SignalEnd& end) {
            WriteText("noticed ");
            WriteInt(end.signal_number);
            WriteLineBreak();
            return 128 + end.signal_number;
        }
    } else if (std::strcmp(mode, "crash") == 0) {
        CheckIo(OpenRecordFileReplacing(file, name), "create", name);
        CheckIo(WriteRecord(file, record), "write", name);
        // A page that may not be touched, so the fault is the machine's own.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return 1;
        *static_cast<volatile int*>(page) = 1;
        return 1;  // not reached
    } else if (std::strcmp(mode, "hold") == 0 || std::strcmp(mode, "hold-on-cue") == 0) {
        if (std::strcmp(mode, "hold-on-cue") == 0) {
            TerminalWrite("ready\n", 6);
            ReadKey();
        }
        CheckIo(OpenRecordFileReplacing(file, name), "create", name);
        CheckIo(WriteRecord(file, record), "write", name);
        TerminalWrite("ready\n", 6);
        for (;;) {
            pause();
            CheckSignal();  // an ending signal that leaves the ending to the program
        }
    } else {
        return 2;
    }
    return 0;
}

int main(int argc, char** argv) {
    SetProgramName("platform_helper");
    int code;
    try {
        PlatformStart();
        code = run(argc, argv);
    } catch (const ProgramEnd& end) {
        code = end.code;
    } catch (const SignalEnd& end) {
        code = 128 + end.signal_number;
    }
    PlatformShutdown();
    return code;
}
