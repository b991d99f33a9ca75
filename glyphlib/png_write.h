// png_write.h -- what glyphlib's PNG writers share: libpng's failures caught with its words, and
// the image appended to the output
// SPDX-License-Identifier: MIT
#pragma once
#include <png.h>

#include <csetjmp>

#include "glyphlib/glyphlib.h"

// What libpng said when it gave up. A writer sets `jump` with setjmp before its first call that
// may fail, and there destroys the write and gives the message as its reason.
struct PngTrouble {
    jmp_buf jump;
    char message[120];
};

// Starts a PNG write whose bytes are appended to the output and whose failures jump to
// trouble.jump: true with the write and its info, or false with both null and "cannot make the
// PNG image: out of memory" in `why`.
bool StartPngWrite(PngTrouble& trouble, png_structp& png, png_infop& info, Reason& why);
