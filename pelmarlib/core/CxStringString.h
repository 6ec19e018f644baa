#pragma once
// A string table: key texts to value texts in key order, kept as a ".cfg" text file of "key=value"
// lines, and at the same time a data-exchange list whose values are whole records packed as Base64.
//
// The file is UTF-16LE without a byte-order mark, one "key=value" line per entry ending with CR LF.
// Keys escape "\" as "\\" and "=" as "\="; ";" starts a comment in the key and in the value. So that
// nothing is lost on a save and load, ";", CR and LF are written as "\;s", "\;r" and "\;n" in keys
// and values; a value's other backslashes stay as they are, so paths read as before.

#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/forms/DXRecord.h"
#include "platform/base/Types.h"
#include "platform/base/file/CFile.h"
#include "platform/base/string/CString.h"

class CDXRecordStringString;

class CxStringString : public CxMap<CString, CString>, public CDXList {
public:
    static constexpr UINT classID = 19207;
    // Larger files are not read.
    static constexpr ULONGLONG maxCfgFileSize = 104857600;

    CxStringString() = default;
    CxStringString(const CxStringString& other);
    // Empties the table, then copies every entry of the other one.
    CxStringString& operator=(const CxStringString& other);
    ~CxStringString() override;

    // 1 and the value when the key exists; 0 and the value untouched otherwise.
    int Find(LPCWSTR pszKey, CString& strValue);
    CString FindString(LPCWSTR pszKey, LPCWSTR pszFallback);

    // Writes a temporary file beside the target and renames it over the old file, so a failed save
    // leaves the old file as it was. 0 when the file cannot be created or written.
    BOOL SaveAsCfg(const CString& strPath);
    // Writes every entry, closes the file and returns 1; when a write fails, closes it and returns 0.
    BOOL SaveAsCfg(CFile* pFile);
    // Opens the file with the framework's flags and adds its entries; 0 when it cannot be opened
    // (reported unless bQuiet).
    BOOL LoadAsCfg(const CString& strPath, DWORD dwOpenFlags = CFile::modeRead | CFile::shareDenyWrite,
                   BOOL bQuiet = FALSE);
    // Reads the whole file and adds its entries (a key read twice keeps the last value; entries
    // already in the table stay). An empty file gives 1; a file above maxCfgFileSize or one that
    // cannot be read whole is reported and gives 0.
    BOOL LoadAsCfg(CFile* pFile);

    // A new record owned by the caller: empty for an empty key, unpacked from the key's value
    // otherwise; null (reported) when the key is missing or its record is damaged.
    CDXRecord* AllocateDXRecord(LPCWSTR pszKey) override;
    // Reads a packed record into pRecord (a new one when null). A damaged record is reported and
    // gives null; a record the caller passed keeps what was read, a new one is deleted.
    CDXRecordStringString* UnpackDXRecord(LPCWSTR pszText, CDXRecordStringString* pRecord = nullptr);
    // 1 and the key remembered when the key exists, else 0.
    BOOL LocateDXRecord(LPCWSTR pszKey) override;
    // A table has no window.
    CCoWnd* GetDXCoWnd() override { return nullptr; }
    // classID: the table; CDXList::classID: its list part.
    void* GetBaseClass(UINT nClassID, LPCWSTR pszName = nullptr) override;

    const CString& GetLocatedKey() const { return m_strLocatedKey; }

protected:
    // The file a save writes to before it takes the target's place (created and opened for
    // writing); null when it cannot be opened. Tests hand in files that fail.
    virtual CFile* OpenSaveFile(const CString& strTempPath);

    CString m_strLocatedKey;

private:
    void CopyFrom(const CxStringString& other);
};

// A record kept packed as one value of a string table.
class CDXRecordStringString : public CDXRecord {
public:
    CDXRecordStringString() = default;

    // Writes the record into the list's table: add (refused when the index exists), change (the
    // entry under the record key is replaced, possibly under a new index, which must not belong to
    // another entry), remove, view; 0 for another action or a list without a table. Refusals are
    // reported. After an add or change the record key is the index it was written under.
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override;
    // The field "Index" when present, else the record key.
    CString GetDXIndex() override;
    // Sets the record key and the field "Index".
    void SetDXIndex(LPCWSTR pszIndex) override;
    // The field's text in the current keeper; the fallback (empty when null) without a keeper or
    // field.
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszFallback = nullptr, BOOL bFlag = FALSE) override;

    const CString& GetRecordKey() const { return m_strRecordKey; }

protected:
    friend class CxStringString;
    // The current keeper as the map record of its values, in Base64 without padding or line breaks.
    CString PackData();
    // FALSE when the text does not hold a whole record; what was read stays.
    BOOL UnpackData(LPCWSTR pszText);

    CString m_strRecordKey;
};
