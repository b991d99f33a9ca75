// keys.h -- the terminal's key parser: bytes as a terminal sends them become the PC's key codes
// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <cstdint>

namespace glyph {

// Where the parser takes its bytes: the terminal itself, or a buffer (tests, the fuzzer).
struct KeyBytes {
    // The next byte, or -1 at the end of input.
    virtual int Next() = 0;
    // True when another byte arrives at once: the rest of an escape sequence comes in one burst,
    // a lone Escape key brings nothing after it.
    virtual bool MoreFollows() = 0;

protected:
    ~KeyBytes() = default;
};

// What the parser keeps between keys (-1: nothing).
struct KeyParser {
    int scan = -1;  // the second read of a key with no character code
    int byte = -1;  // a byte read with a sequence but not part of it: the start of the next key
};

// One key: a character code 1..255 (Enter as 13 when the terminal sends CR, Escape as 27), or 0
// followed at the next call by the scan code of a cursor or function key (or Ctrl-@, a NUL byte);
// -1 at the end of input.
// An escape sequence with no meaning here is dropped whole. Any byte sequence gives keys or the
// end, whatever its length.
int ParseKey(KeyParser& parser, KeyBytes& bytes);

// Forgets what is queued: a line is read instead of keys.
void DropQueuedKey(KeyParser& parser);
// Forgets a byte typed ahead (the input is being discarded). The scan code of a key whose 0 was
// already read stays: it is the second half of that key.
void DropTypedAhead(KeyParser& parser);

// A buffer as key input: every byte counts as arriving at once with the one before it.
struct KeyBuffer final : KeyBytes {
    KeyBuffer(const uint8_t* data, size_t size) : data(data), size(size) {}
    int Next() override { return at < size ? data[at++] : -1; }
    bool MoreFollows() override { return at < size; }
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

}  // namespace glyph
