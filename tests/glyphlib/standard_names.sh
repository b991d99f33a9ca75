#!/usr/bin/env bash
# standard_names.sh -- prints, one a line and sorted, every name that the C standard library's
# headers give a program (object-like macros, types, objects, functions, enumerators), as this
# system's compiler and C library give them in strict C17: what glyphlib's table of standard names
# (glyphlib/standard_names.cpp) must hold. Names that start with an underscore are the
# implementation's and no derived name starts so.
#
# Usage: standard_names.sh    (needs gcc, clang and python3)
# SPDX-License-Identifier: MIT
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for header in assert complex ctype errno fenv float inttypes iso646 limits locale math setjmp \
    signal stdalign stdarg stdatomic stdbool stddef stdint stdio stdlib stdnoreturn string \
    tgmath threads time uchar wchar wctype; do
    echo "#include <$header.h>"
done >"$work/all.c"
{
    # Object-like macros: a function-like one is not expanded where no "(" follows the name.
    gcc -std=c17 -E -dM "$work/all.c" | awk '$1 == "#define" && $2 !~ /\(/ { print $2 }'
    clang -std=c17 -fsyntax-only -Xclang -ast-dump=json "$work/all.c" >"$work/ast.json"
    python3 - "$work/ast.json" <<'PY'
import json, sys
kinds = {"FunctionDecl", "VarDecl", "TypedefDecl", "RecordDecl", "EnumDecl"}
for node in json.load(open(sys.argv[1])).get("inner", []):
    if node.get("isImplicit"):
        continue
    if node.get("kind") in kinds and node.get("name"):
        print(node["name"])
    if node.get("kind") == "EnumDecl":
        for constant in node.get("inner", []):
            if constant.get("kind") == "EnumConstantDecl":
                print(constant["name"])
PY
} | grep -v '^_' | LC_ALL=C sort -u
