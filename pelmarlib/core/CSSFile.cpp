/*
 * Opens or creates an OLE compound file and walks its tree of storages. The root sits in m_pRoot,
 * and each storage entered below it is pushed on m_entered, which holds one reference per entry
 * until it is left. Creating, opening and destroying elements work on whatever GetCurrentStorage
 * returns and report failure as false instead of throwing. Changing or giving up the root first
 * leaves the entered storages.
 */
#include "pelmarlib/core/CSSFile.h"

#include "platform/base/storage/COleStreamFile.h"

namespace {

// Applies to file paths and element names alike: 259 characters pass, 260 are refused before any
// storage call.
constexpr int kMaxNameLength = 259;

bool FitsBuffer(const CString& text) {
    return text.GetLength() <= kMaxNameLength;
}

} // namespace

CSSFile::~CSSFile() {
    Close();
}

bool CSSFile::Open(const CString& path, DWORD mode, bool create) {
    // Runs before the path is checked, so a failed call still closes the file that was open.
    Close();
    if (!FitsBuffer(path))
        return false;
    IStorage* root = nullptr;
    const HRESULT hr = create ? StgCreateDocfile(path.GetString(), mode, 0, &root)
                              : StgOpenStorage(path.GetString(), nullptr, mode, nullptr, 0, &root);
    if (FAILED(hr) || root == nullptr)
        return false;
    m_bOpen = true;
    m_strFileName = path;
    m_pRoot = root;
    return true;
}

bool CSSFile::OpenSSFile(const CString& path, DWORD mode) {
    return Open(path, mode, false);
}

bool CSSFile::CreateSSFile(const CString& path, DWORD mode) {
    return Open(path, mode, true);
}

void CSSFile::LeaveAll() {
    // Innermost first, so a child is released before its parent.
    while (!m_entered.empty()) {
        m_entered.back()->Release();
        m_entered.pop_back();
    }
}

// Takes pStorage without AddRef and hands back the previous root unreleased; m_bOpen and the file
// name stay as they were.
IStorage* CSSFile::Attach(IStorage* pStorage) {
    LeaveAll();
    IStorage* previous = m_pRoot;
    m_pRoot = pStorage;
    return previous;
}

IStorage* CSSFile::Detach() {
    LeaveAll();
    IStorage* root = m_pRoot;
    m_pRoot = nullptr;
    // With m_bOpen cleared, a later Close does not release the root, whose reference now belongs
    // to the caller.
    m_bOpen = false;
    m_strFileName.Empty();
    return root;
}

void CSSFile::Close() {
    if (m_bOpen) {
        LeaveAll();
        if (m_pRoot)
            m_pRoot->Release();
        m_pRoot = nullptr;
    }
    m_bOpen = false;
    m_strFileName.Empty();
}

bool CSSFile::CreateStorage(const CString& name, bool bEnter, DWORD mode) {
    IStorage* current = GetCurrentStorage();
    if (!current || !FitsBuffer(name))
        return false;
    IStorage* storage = nullptr;
    if (FAILED(current->CreateStorage(name.GetString(), mode, 0, 0, &storage)) || storage == nullptr)
        return false;
    // The new reference moves into m_entered; without bEnter it is dropped at once, while the
    // element stays in its parent.
    if (bEnter)
        m_entered.push_back(storage);
    else
        storage->Release();
    return true;
}

bool CSSFile::EnterStorage(const CString& name, DWORD mode) {
    IStorage* current = GetCurrentStorage();
    if (!current || !FitsBuffer(name))
        return false;
    IStorage* storage = nullptr;
    if (FAILED(current->OpenStorage(name.GetString(), nullptr, mode, nullptr, 0, &storage)) ||
        storage == nullptr)
        return false;
    m_entered.push_back(storage);
    return true;
}

bool CSSFile::ExitStorage() {
    // At the root there is nothing to leave.
    if (m_entered.empty())
        return false;
    m_entered.back()->Release();
    m_entered.pop_back();
    return true;
}

bool CSSFile::DestroyElement(const CString& name) {
    IStorage* current = GetCurrentStorage();
    return current && FitsBuffer(name) && SUCCEEDED(current->DestroyElement(name.GetString()));
}

bool CSSFile::CreateStream(const CString& name, COleStreamFile& stream, DWORD mode) {
    IStorage* current = GetCurrentStorage();
    return current && FitsBuffer(name) && stream.CreateStream(current, name.GetString(), mode);
}

bool CSSFile::OpenStream(const CString& name, COleStreamFile& stream, DWORD mode) {
    IStorage* current = GetCurrentStorage();
    return current && FitsBuffer(name) && stream.OpenStream(current, name.GetString(), mode);
}

// Every part ends with the separator, the last included: file "a" with "x" and "y" entered and
// separator "/" gives "a/x/y/". A storage whose Stat fails adds only its separator.
CString CSSFile::GetPath(const CString& separator) const {
    CString path = m_strFileName + separator;
    for (IStorage* storage : m_entered) {
        STATSTG stat = {};
        if (SUCCEEDED(storage->Stat(&stat, STATFLAG_DEFAULT)) && stat.pwcsName) {
            path += stat.pwcsName;
            // Stat allocates the name, and the caller has to free it.
            CoTaskMemFree(stat.pwcsName);
        }
        path += separator;
    }
    return path;
}
