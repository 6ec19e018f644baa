#pragma once
// The reader of SpreadsheetML files saved by spreadsheet programs: every Cell element becomes a text
// addressed by row, column and worksheet (all from 0); styles, formulas, types and merges are not
// kept. The file comes from outside, so it is read as standard XML (entities and character
// references decoded, comments skipped, a "#" only a "#") and within bounds: its size, the number of cells, a
// column index within the sheet's 16 384 columns and the nesting depth. A file beyond them fails with the
// reason among the application's error messages.

#include <cstdint>
#include <unordered_map>

#include "pelmarlib/config/xmlTag.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/base/string/CString.h"

class CExcelXMLCell {
public:
    CString sText;
};

class CExcelXML : public xmlTagRoot<CBaseClass> {
public:
    static constexpr ULONGLONG kMaxFileBytes = 128ull * 1024 * 1024;
    static constexpr size_t kMaxCells = 4u * 1024 * 1024;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxDepth = 64;

    struct LOADINGDATA {
        int nColumn = -1;
        int nRow = -1;
        int nSheet = -1;
        int bRichText = 0;
        // Inside a Data or ss:Data element: its texts belong to the current cell.
        int nDataDepth = 0;
        CString sLastTag;
    };

    CExcelXML();
    ~CExcelXML() override;

    // Reads the whole file; FALSE when it cannot be opened (no message) or does not read (the
    // reason collected by the application).
    BOOL Load(LPCTSTR pszPath);
    // The same for a text already in memory (the bytes of a file).
    BOOL LoadBytes(const char* pData, size_t nLength);

    // The cell's text; null when no Cell element stood there, empty for a cell without data.
    LPCTSTR GetCellText(int nRow, int nColumn, int nSheet = 0) const;
    // The cell, made empty when missing.
    CExcelXMLCell* GetCell(int nRow, int nColumn, int nSheet = 0);
    // The highest row holding a cell on the sheet; 0 for a sheet without cells.
    int GetLastRow(int nSheet = 0) const;
    size_t GetCellCount() const { return m_cells.size(); }
    // The most cells a file may hold (kMaxCells unless set lower).
    void SetMaxCells(size_t nMax) { m_nMaxCells = nMax < kMaxCells ? nMax : kMaxCells; }

    // Every cell in no particular order: f(row, column, sheet, text).
    template <class F> void ForEachCell(F f) const {
        for (const auto& [key, cell] : m_cells)
            f(key.nRow, key.nColumn, key.nSheet, cell.sText);
    }

    // The tag parser's handlers: every element is handled by the reader itself.
    xmlTag* SetAttr(Attr& attr) override;
    xmlTag* CreateTagObject(LPCTSTR pszName, Attr& attr) override;
    bool OnOpenTag(LPCTSTR pszName, Attr& attr) override;
    bool OnData(LPCTSTR pszText, Attr& attr) override;
    bool OnCloseTag(LPCTSTR pszName, Attr& attr) override;

private:
    struct Key {
        int nRow;
        int nColumn;
        int nSheet;
        bool operator==(const Key& o) const {
            return nRow == o.nRow && nColumn == o.nColumn && nSheet == o.nSheet;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(k.nRow)) << 32) ^
                         (static_cast<uint64_t>(static_cast<uint32_t>(k.nColumn)) << 12) ^
                         static_cast<uint32_t>(k.nSheet);
            h ^= h >> 33;
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 33;
            return static_cast<size_t>(h);
        }
    };

    BOOL Fail(LPCTSTR pszReason);
    // Hands the recorded errors to the application.
    void GetErrorsReported();

    std::unordered_map<Key, CExcelXMLCell, KeyHash> m_cells;
    CxObj<LOADINGDATA*> m_loading;
    CExcelXMLCell* m_pCurrent = nullptr;
    size_t m_nMaxCells = kMaxCells;
};
