// type_ahead_marks.h -- the headless transcript with a mark wherever the console asked to drop
// typed-ahead input, so a test reads at a glance which prompts start from a clean slate
// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

#include "platform/headless/script.h"

using namespace glyph;

// The transcript with "|" at each point where typed-ahead input was dropped.
inline std::string TranscriptWithDiscards() {
    std::vector<size_t> offsets(64);
    const int count = HeadlessTypeAheadDiscards(offsets.data(), static_cast<int>(offsets.size()));
    std::string marked = HeadlessTranscript();
    for (int i = count < 64 ? count - 1 : 63; i >= 0; --i) marked.insert(offsets[size_t(i)], "|");
    return marked;
}
