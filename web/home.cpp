// home.cpp -- the home folder's module: it runs nothing; the page keeps it only for the file
// system that platform/web/host/storage.mjs mounts on the browser's storage.
// SPDX-License-Identifier: MIT
int main() {
    return 0;
}
