// cpp_name.h -- the C++ names that export gives a header's constant or an XBM file's bitmaps
// SPDX-License-Identifier: MIT
#pragma once

constexpr int kNameMax = 200;  // characters of a name made or given

// Whether `name` may stand as a C++ name of the header: a letter, then letters, digits and single
// underscores, no reserved word (C++'s own, the kit's namespace, its types and constants).
bool IsUsableName(const char* name);

// Whether `name` is one that the C and C++ standard headers give a program (a macro, a type, an
// object, a function, the namespace std; glyphlib/standard_names.cpp), which a header's constant
// could not take beside them.
bool IsStandardName(const char* name);

// A C++ name from the output file's name without its folder and suffix ("my-icons.h": my_icons):
// each other character an underscore, no two underscores together; `fallback` ("icon", "icons")
// before a name that starts with no letter, and after a reserved word or a standard name
// ("class.h": class_icons, "uint8_t.h": uint8_t_icons).
void NameFromFile(const char* out, const char* fallback, char (&name)[kNameMax + 1]);
