/*
 * Moves stream contents in and out of a compound file and turns its tree into text lines that
 * tests can compare. ListFile opens a file and has ListTree walk it recursively, reading the
 * streams through ReadStream and reducing them to a size and a checksum. OlefileListing runs a
 * Python script on a file, so a second reader can be held against ours. Apart from WriteStream and
 * ListTree, which return a status, the readers report failure as text in angle brackets, which
 * then shows up in the failed comparison.
 */
#pragma once
// Helpers of the compound-file tests: an owning interface pointer, stream contents in and out, the
// tree as our reader lists it and as the independent reader (olefile) lists it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/fs/PathMap.h"
#include "platform/base/storage/StructuredStorage.h"
#include "tests/platform/base/fs/TempFolder.h"
#include "tests/support/TestPaths.h"

namespace storagetest {

// Releases its interface when it goes.
template <class T> class Ptr {
public:
    Ptr() = default;
    // A copy would hold the same pointer without a reference of its own, and both destructors
    // would release it.
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    ~Ptr() { Reset(); }
    void Reset() {
        if (m_p != nullptr)
            m_p->Release();
        m_p = nullptr;
    }
    // Made for out parameters. Taking the address releases the interface already held, so a Ptr
    // can be passed to a second open without leaking the first, but it also means that & empties
    // the Ptr.
    T** operator&() {
        Reset();
        return &m_p;
    }
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

constexpr DWORD kCreate = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
// With exclusive sharing a file cannot be opened again until the Ptr holding it is gone.
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Bytes that differ from position to position and from seed to seed.
inline std::string Pattern(size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345;
        // The top byte is used because the low bits of such a generator repeat after a few steps.
        s[i] = char(x >> 24);
    }
    return s;
}

// The CRC-32 of zlib, as Python's zlib.crc32 gives it.
inline uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // The bracket is all ones when the low bit is set and zero otherwise, so the polynomial
        // goes in without a branch. Empty data leaves the start value, whose complement is 0.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string Utf8(const std::u16string& s) {
    return platform::ToNativeText(s);
}

// Replaces a stream of the same name, because kCreate carries STGM_CREATE. A write that succeeds
// but stores fewer bytes than given is turned into E_FAIL.
inline HRESULT WriteStream(IStorage* storage, const char16_t* name, const std::string& data) {
    Ptr<IStream> stream;
    HRESULT hr = storage->CreateStream(name, kCreate, 0, 0, &stream);
    if (FAILED(hr))
        return hr;
    ULONG written = 0;
    hr = stream->Write(data.data(), ULONG(data.size()), &written);
    if (SUCCEEDED(hr) && written != data.size())
        hr = E_FAIL;
    return hr;
}

// Reads from the current position until a read yields nothing. 10000 bytes arrive as 8192, 1808
// and then 0.
inline std::string ReadAll(IStream* stream) {
    std::string out;
    char buf[8192];
    for (;;) {
        ULONG got = 0;
        if (FAILED(stream->Read(buf, sizeof(buf), &got)))
            return "<read failed>";
        if (got == 0)
            break;
        out.append(buf, got);
    }
    return out;
}

inline std::string ReadStream(IStorage* storage, const char16_t* name) {
    Ptr<IStream> stream;
    if (FAILED(storage->OpenStream(name, nullptr, kRead, 0, &stream)))
        return "<open failed>";
    return ReadAll(stream.get());
}

// Every element below a storage, as the dump script prints them; false when a call failed.
inline bool ListTree(IStorage* storage, const std::string& prefix, std::vector<std::string>& lines) {
    Ptr<IEnumSTATSTG> items;
    if (FAILED(storage->EnumElements(0, nullptr, 0, &items)))
        return false;
    STATSTG st;
    ULONG got = 0;
    while (items->Next(1, &st, &got) == S_OK && got == 1) {
        const std::u16string name16(st.pwcsName);
        // The enumerator allocates the name for its caller, so it is freed here, after the copy
        // into name16 has been made.
        CoTaskMemFree(st.pwcsName);
        const std::string path = prefix + Utf8(name16);
        if (st.type == STGTY_STORAGE) {
            // The storage gets its line before its children, whose paths extend it: "D a", then "D
            // a/b".
            lines.push_back("D " + path);
            Ptr<IStorage> sub;
            if (FAILED(storage->OpenStorage(name16.c_str(), nullptr, kRead, nullptr, 0, &sub)) ||
                !ListTree(sub.get(), path + "/", lines))
                return false;
        } else {
            const std::string data = ReadStream(storage, name16.c_str());
            // The size in the directory entry has to agree with the bytes that the stream really
            // gives.
            if (data.size() != st.cbSize.QuadPart)
                return false;
            char hash[9];
            std::snprintf(hash, sizeof(hash), "%08x", unsigned(Crc32(data)));
            lines.push_back("S " + path + " " + std::to_string(data.size()) + " " + hash);
        }
    }
    return true;
}

// The listing of a closed file through our reader, sorted.
inline std::vector<std::string> ListFile(const std::u16string& path) {
    Ptr<IStorage> root;
    std::vector<std::string> lines;
    const HRESULT hr = StgOpenStorage(path.c_str(), nullptr, kRead, nullptr, 0, &root);
    if (FAILED(hr)) {
        char text[40];
        std::snprintf(text, sizeof(text), "<open failed %08x>", unsigned(hr));
        return {text};
    }
    if (!ListTree(root.get(), "", lines))
        lines.push_back("<listing failed>");
    // Sorting makes the result independent of enumeration order. A marker comes first, since '<'
    // sorts before 'D' and 'S'.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Tries the interpreters in order and takes the first that can import olefile; an empty string
// means that neither could.
inline std::string PythonWithOlefile() {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c 'import olefile' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return candidate;
    }
    return {};
}

// The listing that olefile gives of a native file (first line "V <version> <sector size>"), or a
// line starting with "<" when it fails.
inline std::vector<std::string> OlefileListing(const std::string& nativePath) {
    // Static, so the interpreters are probed once per process and not once per listing.
    static const std::string python = PythonWithOlefile();
    if (python.empty())
        return {"<python3 with olefile not found: run scripts/install-deps>"};
    const std::string script =
        (std::filesystem::path(testsupport::SourceDir()) / "platform/base/storage/olefile_dump.py").string();
    // Error output is merged in, so a Python traceback ends up among the returned lines.
    const std::string command = python + " '" + script + "' '" + nativePath + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {"<popen failed>"};
    std::vector<std::string> lines;
    std::string line;
    // An int, because a char could not tell EOF from the byte 0xFF.
    int c;
    while ((c = std::fgetc(pipe)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(char(c));
        }
    }
    if (!line.empty())
        lines.push_back(line);
    // The exit status is known only after the output has been read to its end, so the marker is
    // put in front of the lines afterwards.
    const int status = ::pclose(pipe);
    if (status != 0)
        lines.insert(lines.begin(), "<olefile failed>");
    return lines;
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteNative(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before the caller opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace storagetest
