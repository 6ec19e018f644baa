#pragma once
// A fresh native folder for one test, known in both forms, removed afterwards with everything in it.
// The layer's current folder is put back too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/fs/PathMap.h"

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/fstestXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        winRoot = platform::FromNativePath(root);
        savedCurrent = platform::GetCurrentFolder();
    }
    void TearDown() override {
        platform::SetCurrentFolder(savedCurrent);
        std::error_code ec;
        std::filesystem::permissions(root, std::filesystem::perms::all, ec);
        for (auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(root, ec);
    }

    std::string Native(const std::string& rel) const { return root + "/" + rel; }
    // The Windows form of a path below the folder; rel is UTF-8 with backslashes or slashes.
    std::u16string Win(const std::string& rel) const {
        return winRoot + u"\\" + platform::FromNativeText(rel);
    }

    void MakeFile(const std::string& rel, const std::string& content = "x") {
        std::filesystem::path p(Native(rel));
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    void MakeDir(const std::string& rel) { std::filesystem::create_directories(Native(rel)); }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(Native(rel)); }
    std::string Read(const std::string& rel) const {
        std::ifstream in(Native(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root;
    std::u16string winRoot;
    std::u16string savedCurrent;
};
