#pragma once
// A fresh native folder for one test, known in both its native and its Windows form, removed
// afterwards with everything in it (read-only entries too).

#include <gtest/gtest.h>

#include <string>

#include "platform/base/string/CString.h"

namespace testsupport {

class TempFolder {
public:
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { Remove(); }

    // Makes a new folder under $TMPDIR (else /tmp); false when none could be made.
    bool Make();
    void Remove();

    const std::string& Native() const { return m_native; }
    std::string Native(const std::string& name) const { return m_native + "/" + name; }
    // The Windows form of the folder, and of a name inside it.
    CString Dir() const;
    CString Path(LPCTSTR name) const { return Dir() + u"\\" + name; }

    // A file's bytes ("" when it is not there), and a file written whole.
    std::string Read(const std::string& name) const;
    void Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_native;
};

// A fixture on top of `Base` with a temporary folder for each test: m_native and m_dir are its two
// forms.
template <class Base = ::testing::Test> class TempFolderFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(m_folder.Make());
        m_native = m_folder.Native();
        m_dir = m_folder.Dir();
    }
    void TearDown() override {
        m_folder.Remove();
        Base::TearDown();
    }

    CString Path(LPCTSTR name) const { return m_folder.Path(name); }
    std::string Read(const std::string& name) const { return m_folder.Read(name); }
    void Write(const std::string& name, const std::string& bytes) const { m_folder.Write(name, bytes); }

    TempFolder m_folder;
    std::string m_native;
    CString m_dir;
};

} // namespace testsupport
