#pragma once
// A fresh native folder for one test, known in both forms, removed afterwards with everything in it.
// The layer's current folder is put back too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/fs/PathMap.h"
#include "tests/support/TempFolder.h"

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tempFolder.Make());
        root = tempFolder.Native();
        winRoot = platform::FromNativePath(root);
        savedCurrent = platform::GetCurrentFolder();
    }
    void TearDown() override {
        platform::SetCurrentFolder(savedCurrent);
        tempFolder.Remove();
    }

    std::string Native(const std::string& rel) const { return tempFolder.Native(rel); }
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
    std::string Read(const std::string& rel) const { return tempFolder.Read(rel); }

    testsupport::TempFolder tempFolder;
    std::string root;
    std::u16string winRoot;
    std::u16string savedCurrent;
};
