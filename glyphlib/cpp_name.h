// cpp_name.h -- the C++ names that export gives a header's constant or an XBM file's bitmaps
// SPDX-License-Identifier: MIT
#pragma once

constexpr int kNameMax = 200;  // characters of a name made or given

// Whether `name` may stand as a C++ name of the header: a letter, then letters, digits and single
// underscores, no reserved word (C++'s own, the kit's namespace, its types and constants).
bool IsUsableName(const char* name);

// A C++ name from the output file's name without its folder and suffix ("my-icons.h": my_icons):
// each other character an underscore, no two underscores together; `fallback` ("icon", "icons")
// before a name that starts with no letter, and after a reserved word ("class.h": class_icons).
void NameFromFile(const char* out, const char* fallback, char (&name)[kNameMax + 1]);
