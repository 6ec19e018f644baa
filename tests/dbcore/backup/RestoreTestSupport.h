/*
 * Turns plain table descriptions into backup files on disk and reads the header of a current one
 * back. A Header and a list of TableSpec go in; WriteBackup passes them to the library's tag
 * writer as nested sections, while WriteEarlierBackup streams them field by field into an archive
 * inside a container. The row count, the column count and the name check are written as described
 * and not compared with the records, so a file can contradict itself. The writers stop at the
 * first step that reports failure and return false.
 */
#pragma once
// Backup files for the restore tests: the current forms written through the library's writers from
// a description (so a test can craft what no backup run writes), and the earlier "Database backup"
// containers (archive versions 3 and 4) written by the container code from their byte layout.

#include "dbcore/backup/CBackupStdFile.h"
#include "pelmarlib/app/CxNdxFile.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/Crc32.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/archive/CArchive.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace restoretest {

using Cell = std::optional<std::string>; // UTF-8; nullopt is NULL
using Record = std::vector<Cell>;

struct TableSpec {
    std::string name;
    std::string create;
    int cols = 0;
    long long rows = -1; // -1: the number of records
    std::vector<Record> records;
    bool badNameCheck = false; // earlier containers: a wrong CRC-32 of the name
};

using Header = std::vector<std::pair<std::string, std::string>>;

// The header parameters of a current backup, as its reader gives them.
inline bool ReadHeader(CBackupStdFile& file, const CString& path, CStringVars& header) {
    // Gathers the text of the section's elements; opening and closing tags carry nothing it needs,
    // so they only let the reading go on.
    struct Collect : CBackupStreamReceiver {
        CStringVars* pVars = nullptr;
        STREAM_READ_RESULT OnStreamRead_OpenTag(SRD*, LPCTSTR, CMapStringToString*) override {
            return srrContinue;
        }
        STREAM_READ_RESULT OnStreamRead_Data(SRD*, LPCTSTR, LPCTSTR pszText,
                                             CMapStringToString* pAttributes) override {
            CString name;
            pAttributes->Lookup(u"NAME", name);
            pVars->SetVar(name, pszText);
            return srrContinue;
        }
        STREAM_READ_RESULT OnStreamRead_CloseTag(SRD*, LPCTSTR, CMapStringToString*) override {
            return srrContinue;
        }
    } collect;
    collect.pVars = &header;
    SRD srd;
    srd.pReceiver = &collect;
    // The parameters arrive through the callbacks while the section is read, so header may already
    // hold some of them when the result is false.
    return file.Open(path, 1) && file.StreamReadSection(u"Header", &srd);
}

// Writes a current backup (CNDXBackup or CXMLFile) of the tables; false when a write failed.
inline bool WriteBackup(CBackupStdFile& file, const CString& path, const Header& header,
                        const std::vector<TableSpec>& tables) {
    if (!file.Open(path, 0) || !file.BeginTag(u"Header", nullptr, 1, -1))
        return false;
    for (const auto& [name, value] : header) {
        CMapStringToString attributes;
        attributes.SetAt(u"NAME", CString::FromUtf8(name));
        if (!file.SimpleTag(u"Parameter", &attributes, CString::FromUtf8(value)))
            return false;
    }
    if (!file.EndTag() || !file.BeginTag(u"Data", nullptr, 1, 5))
        return false;
    for (const TableSpec& table : tables) {
        CMapStringToString attributes;
        attributes.SetAt(u"NAME", CString::FromUtf8(table.name));
        attributes.SetAt(u"COLS", CString::FromUtf8(std::to_string(table.cols)));
        // A count of -1 with three records writes 3; a count of 7 with the same records writes 7
        // and leaves the file four rows short.
        attributes.SetAt(u"ROWS", CString::FromUtf8(std::to_string(
                                      table.rows < 0 ? (long long)table.records.size() : table.rows)));
        if (!file.BeginTag(u"Table", &attributes, 0, -1) ||
            !file.SimpleTag(u"Create", nullptr, CString::FromUtf8(table.create)) ||
            !file.BeginTag(u"TData", nullptr, 0, -1))
            return false;
        for (const Record& record : table.records) {
            if (!file.BeginRecord())
                return false;
            for (const Cell& cell : record) {
                // A null pointer stands for NULL; an empty string gives a non-null pointer with
                // size 0, so the two stay distinct.
                if (!file.AddRecordBytes(cell ? cell->data() : nullptr, cell ? cell->size() : 0))
                    return false;
            }
            if (!file.EndRecord())
                return false;
        }
        // The first closes TData, the second Table.
        if (!file.EndTag() || !file.EndTag())
            return false;
    }
    if (!file.EndTag())
        return false;
    file.Close();
    // Asked after Close, so that a failure met while closing counts too.
    return !file.HasWriteFailed();
}

// An earlier container: the header variables, then the table records of the archive version.
inline bool WriteEarlierBackup(CPelmarApp& app, const CString& path, int nVersion, const Header& header,
                               const std::vector<TableSpec>& tables,
                               LPCTSTR pszObjectName = u"Database backup") {
    CStringVars vars;
    for (const auto& [name, value] : header)
        vars.SetVar(CString::FromUtf8(name), CString::FromUtf8(value));
    CxNdxFile file;
    if (!file.Open(path, FALSE, FALSE) || !app.SaveHeader(&file, pszObjectName, 1, &vars))
        return false;
    CArchive* pArchive = file.OpenArchive(u"dbxData", FALSE, TRUE, 5);
    if (pArchive == nullptr)
        return false;
    CArchive& ar = *pArchive;
    for (const TableSpec& table : tables) {
        const CString name = CString::FromUtf8(table.name), create = CString::FromUtf8(table.create);
        // Adding 1 makes the stored check differ from the name's real one while the name itself
        // stays readable; the check of the create text below is left right.
        ar << name << DWORD(CalcCrc(name.GetString(), UINT(-1)) + (table.badNameCheck ? 1 : 0));
        ar << create << DWORD(CalcCrc(create.GetString(), UINT(-1)));
        ar << LONG(table.rows < 0 ? LONG(table.records.size()) : LONG(table.rows)) << LONG(table.cols);
        for (const Record& record : table.records) {
            for (const Cell& cell : record) {
                // A NULL cell is this 0 byte alone; a 1 is followed by the value in the form of
                // the version.
                ar << BYTE(cell ? 1 : 0);
                if (!cell)
                    continue;
                // Only the form of the cell values depends on nVersion: 3 streams a Unicode
                // string, any other number a LONG byte count followed by the ANSI bytes.
                if (nVersion == 3) {
                    ar << CString::FromUtf8(*cell);
                } else {
                    const CStringA ansi = CString::FromUtf8(*cell).ToAnsi();
                    const std::string bytes(ansi.GetString(), size_t(ansi.GetLength()));
                    ar << LONG(bytes.size());
                    ar.Write(bytes.data(), UINT(bytes.size()));
                }
            }
        }
    }
    if (!file.CloseArchive())
        return false;
    file.Close();
    return true;
}

} // namespace restoretest
