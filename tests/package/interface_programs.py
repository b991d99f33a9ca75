#!/usr/bin/env python3
"""interface_programs.py -- reads clang's syntax tree of a program that includes every installed
header (clang++ -Xclang -ast-dump=json), fails when a header declares anything outside namespace
glyph, and writes two programs: one that takes the address of every function and extern variable
the headers declare (constructors and destructors through a new and a delete), so that linking it
finds every one; and one that declares every name of namespace glyph again at global scope, beside
a program's own `struct Bar {}` and `int Rectangle;`, so that it compiles only while the headers
keep their names inside the namespace. It also lists, for the check that the shared library exports
nothing undeclared, the classes the headers define ("record glyph::NAME", whose type information a
library may export) and what they define inline ("inline glyph::NAME": functions and constants,
which a build may also emit in the library).

Usage: interface_programs.py AST_JSON INCLUDE_DIR INCLUDE_LINES_FILE ADDRESSES_CPP NAMES_CPP DECLARED
"""
# SPDX-License-Identifier: MIT
import json
import sys


class Files:
    """clang names a location's file only where it differs from the location printed before it,
    so the file of a declaration is found by following every location in the order printed."""

    def __init__(self):
        self.last = None

    def see(self, loc):
        if not loc:
            return
        for inner in ("spellingLoc", "expansionLoc"):
            self.see(loc.get(inner))
        if "file" in loc:
            self.last = loc["file"]

    def walk(self, node):
        stack = [node]
        while stack:
            current = stack.pop()
            self.see(current.get("loc"))
            span = current.get("range") or {}
            self.see(span.get("begin"))
            self.see(span.get("end"))
            stack.extend(reversed(current.get("inner", [])))


def wanted(node):
    return not node.get("isImplicit") and not node.get("explicitlyDeleted")


def main():
    ast_path, include_dir, includes_path, addresses_path, names_path, declared_path = sys.argv[1:7]
    include_dir = include_dir.rstrip("/") + "/"
    includes = open(includes_path).read()
    checks = []     # lines of the address program
    names = set()   # the namespace's own names
    seen = set()
    found = set()   # qualified names of functions and variables, for the sanity check
    declared = set()  # "record NAME" and "inline NAME" lines

    def defined_inline(node):
        return (node.get("inline") or node.get("constexpr") or
                any(inner.get("kind") == "CompoundStmt" for inner in node.get("inner", [])))

    def add(line):
        if line not in seen:
            seen.add(line)
            checks.append(line)

    def record(record_node):
        cls = record_node.get("name")
        if not cls or not record_node.get("completeDefinition"):
            return
        declared.add("record glyph::" + cls)
        # Members take the access of the last label before them; a class starts private.
        access = "private" if record_node.get("tagUsed") == "class" else "public"
        for member in record_node.get("inner", []):
            kind = member.get("kind")
            if kind == "AccessSpecDecl":
                access = member.get("access", access)
                continue
            if not wanted(member) or member.get("access", access) != "public":
                continue
            qual_type = member.get("type", {}).get("qualType", "")
            if kind in ("CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "VarDecl") and \
                    defined_inline(member):
                declared.add("inline glyph::%s::%s" % (cls, member.get("name")))
            if kind == "CXXMethodDecl":
                found.add(cls + "::" + member["name"])
                if member.get("storageClass") == "static":
                    add("{ using F = %s; F* p = &%s::%s; keep(p); }" % (qual_type, cls, member["name"]))
                else:
                    add("{ using F = %s; F %s::* p = &%s::%s; keep(p); }" %
                        (qual_type, cls, cls, member["name"]))
            elif kind == "CXXConstructorDecl":
                found.add(cls + "::" + cls)
                add("{ using F = %s; keep(&construct<%s, F>::make); }" % (qual_type, cls))
            elif kind == "CXXDestructorDecl":
                found.add(cls + "::~" + cls)
                add("keep(&destroy<%s>);" % cls)
            elif kind == "VarDecl" and member.get("storageClass") == "static" and not member.get("constexpr"):
                add("keep(&%s::%s);" % (cls, member["name"]))

    def namespace(node):
        for child in node.get("inner", []):
            kind = child.get("kind")
            name = child.get("name")
            if kind == "NamespaceDecl":
                continue  # none is installed; a nested one would be a name of its own
            if name and not child.get("isImplicit"):
                names.add(name)
            if kind in ("FunctionDecl", "VarDecl") and defined_inline(child):
                declared.add("inline glyph::" + name)
            if kind == "FunctionDecl" and wanted(child):
                found.add(name)
                add("{ using F = %s; F* p = &%s; keep(p); }" % (child["type"]["qualType"], name))
            elif kind == "VarDecl" and child.get("storageClass") == "extern":
                found.add(name)
                add("keep(&%s);" % name)
            elif kind == "CXXRecordDecl":
                record(child)
            elif kind == "EnumDecl" and not child.get("scopedEnumTag"):
                for enumerator in child.get("inner", []):
                    if enumerator.get("kind") == "EnumConstantDecl":
                        names.add(enumerator["name"])

    outside = []
    files = Files()
    for node in json.load(open(ast_path)).get("inner", []):
        files.see(node.get("loc"))
        here = files.last
        files.walk(node)
        if not here or not here.startswith(include_dir):
            continue
        if node.get("kind") == "NamespaceDecl" and node.get("name") == "glyph":
            namespace(node)
        elif node.get("kind") == "NamespaceDecl" and node.get("name") == "std" and all(
                child.get("kind") == "ClassTemplateSpecializationDecl" and
                child.get("name") == "is_error_code_enum" for child in node.get("inner", [])):
            pass  # glyph::errc made an error code enum: the one thing the headers add to std
        elif not node.get("isImplicit"):
            outside.append("%s %s in %s" % (node.get("kind"), node.get("name", "(unnamed)"),
                                           here[len(include_dir):]))
    if outside:
        sys.exit("interface_programs.py: declared outside namespace glyph: " + "; ".join(outside))

    # The parse must have seen the face, the procedures and the operation that once failed to link.
    for expected in ("Library::load", "Session::open", "Menu::choose", "Menu::Menu", "MouseMoveTo",
                     "LoadIconMenu", "StartGraphics", "BarIcons"):
        if expected not in found:
            sys.exit("interface_programs.py: %s not found in the headers' syntax tree" % expected)

    with open(addresses_path, "w") as out:
        out.write("// Takes the address of every function and variable the installed headers declare.\n")
        out.write(includes)
        out.write("""
namespace {
template <typename T> void keep(T pointer) {
    static T sink;
    sink = pointer;
}
template <typename C, typename F> struct construct;
template <typename C, typename... A> struct construct<C, void(A...)> {
    static C* make(A... arguments) { return new C(arguments...); }
};
template <typename C> void destroy(C* object) { delete object; }
}  // namespace

namespace glyph {
void take_every_address() {
""")
        for line in checks:
            out.write("    " + line + "\n")
        out.write("""}
}  // namespace glyph

int main() {
    glyph::take_every_address();
    return 0;
}
""")

    with open(names_path, "w") as out:
        out.write("// Every installed header beside a program's own names, the namespace's among them.\n")
        out.write(includes)
        out.write("\nstruct Bar {};\nint Rectangle;\n")
        for name in sorted(names - {"Bar", "Rectangle"}):
            out.write("int %s;\n" % name)
        out.write("\nint main() {\n    Bar bar;\n    (void)bar;\n    return Rectangle;\n}\n")
    with open(declared_path, "w") as out:
        out.write("".join(line + "\n" for line in sorted(declared)))
    print("%d addresses, %d names" % (len(checks), len(names)))


if __name__ == "__main__":
    main()
