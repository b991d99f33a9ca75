// screen_image.h -- test helpers for pictures of the 640 x 350 screen: a hash for golden tables and
// an indexed-colour PNG for a person to look at
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>

std::string ScreenHash(const uint8_t* pixels);
// FNV-1a, 64 bits, over the 640 x 350 palette indices, as 16 hex digits.

bool WriteScreenPng(const std::string& path, const uint8_t* pixels);
// Writes the picture as an 8-bit palette PNG with the 16 EGA colours. Returns false on a failure.
