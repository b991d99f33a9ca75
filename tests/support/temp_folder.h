// temp_folder.h -- the one temporary folder of the tests: made fresh for a test under $TMPDIR (or
// /tmp), and gone with everything in it when the test is done, read-only folders inside included
// SPDX-License-Identifier: MIT
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

class TempFolder {
public:
    // A new folder named glyph_NAME_ and six random characters. A test cannot go on without one,
    // so a failure to make it ends the test program.
    explicit TempFolder(const char* name) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/glyph_" + name + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // Folders a test left without write or search permission would stop the removal.
        chmod(path_.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                chmod(it->path().c_str(), 0700);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Lets every user in, for the tests that run a program as an unprivileged one.
    void OpenToAll() const { chmod(path_.c_str(), 0777); }

private:
    std::string path_;
};
