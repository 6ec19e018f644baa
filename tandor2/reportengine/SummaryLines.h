#pragma once
// The summary of a configurable report: a tree of lines, each with a row of numbers. Reports fill
// lines from their rows, run the totals pass once (every line's totals are its own values plus
// those of all lines beneath it), order each level by sort number and print the tree.

#include "pelmarlib/core/CxArray.h"
#include "platform/afx/collections/CMap.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <cstddef>
#include <memory>

class CDoubleArr : public CxArray<double, double> {
public:
    using CxArray<double, double>::Add;

    CDoubleArr() = default;
    CDoubleArr(const CDoubleArr& source) : CxArray<double, double>() { Copy(source); }
    CDoubleArr& operator=(const CDoubleArr& source) {
        if (this != &source)
            Copy(source);
        return *this;
    }
    void Copy(const CDoubleArr& source) {
        SetSize(source.GetSize());
        for (INT_PTR i = 0; i < source.GetSize(); ++i)
            (*this)[i] = source[i];
    }
    // Grown to the source's size first (new elements 0); a longer row keeps its tail.
    void Add(const CDoubleArr& source) {
        GrowTo(source.GetSize());
        for (INT_PTR i = 0; i < source.GetSize(); ++i)
            (*this)[i] += source[i];
    }
    void GrowTo(INT_PTR nSize) {
        for (INT_PTR i = GetSize(); i < nSize; ++i)
            Add(0.0);
    }
    // 0 beyond the end.
    double ValueAt(INT_PTR i) const { return i >= 0 && i < GetSize() ? (*this)[i] : 0.0; }
    // The bytes of the values as allocated.
    size_t GetValueBytes() const { return static_cast<size_t>(this->m_nMaxSize) * sizeof(double); }
};

template <class T> class CSummaryLines;

template <class T> class CSummaryLine : public T {
public:
    using Line = CSummaryLine<T>;
    using SubMap = CMap<LONG, LONG, Line*, Line*>;

    CSummaryLine() = default;
    CSummaryLine(const CSummaryLine&) = delete;
    CSummaryLine& operator=(const CSummaryLine&) = delete;
    virtual ~CSummaryLine() = default; // the lines themselves belong to the tree's index

    void CalcTotals() {
        m_totals.Copy(*this);
        if (m_pSubMap) {
            POSITION pos = m_pSubMap->GetStartPosition();
            while (pos != nullptr) {
                LONG key;
                Line* pLine;
                m_pSubMap->GetNextAssoc(pos, key, pLine);
                pLine->CalcTotals();
                m_totals.Add(pLine->m_totals);
            }
        }
        if (this->GetSize() < m_totals.GetSize())
            this->GrowTo(m_totals.GetSize());
    }

    // Stable: equal sort numbers keep their order of adding.
    void SortSubLines() {
        CxArray<Line*> sorted;
        for (INT_PTR i = 0; i < m_subLines.GetSize(); ++i) {
            Line* pLine = m_subLines[i];
            INT_PTR at = 0;
            while (at < sorted.GetSize() && sorted[at]->m_nSort <= pLine->m_nSort)
                ++at;
            sorted.InsertAt(at, pLine);
        }
        m_subLines = sorted;
    }

    // Null when the line has none.
    LPCTSTR GetTitle() const { return m_pTitle ? m_pTitle->GetString() : nullptr; }

    // What the line itself holds on the heap besides its own object: both value rows, the sub-line
    // pointers (as many as it has), its map of sub-lines and its title.
    size_t GetMemoryBytes() const {
        size_t bytes = this->GetValueBytes() + m_totals.GetValueBytes() +
                       static_cast<size_t>(m_subLines.GetSize()) * sizeof(Line*);
        if (m_pSubMap)
            bytes += sizeof(SubMap) + MapBytes(*m_pSubMap);
        if (m_pTitle)
            bytes += sizeof(CString) + (static_cast<size_t>(m_pTitle->GetLength()) + 1) * sizeof(TCHAR);
        return bytes;
    }
    static size_t MapBytes(const SubMap& map) {
        return static_cast<size_t>(map.GetHashTableSize()) * sizeof(void*) +
               static_cast<size_t>(map.GetCount()) * sizeof(typename SubMap::CAssoc);
    }

    T m_totals;
    std::unique_ptr<SubMap> m_pSubMap;
    Line* m_pParent = nullptr;
    CxArray<Line*> m_subLines;
    int m_nSort = 0;
    LONG m_nKey = 0;
    std::unique_ptr<CString> m_pTitle;
    INT_PTR m_nUserData = 0;

protected:
    Line* CreateSubLine(LONG nKey) {
        if (!m_pSubMap)
            m_pSubMap = std::make_unique<SubMap>(10);
        auto* pLine = new Line();
        pLine->m_pParent = this;
        pLine->m_nKey = nKey;
        (*m_pSubMap)[nKey] = pLine;
        m_subLines.Add(pLine);
        return pLine;
    }
    friend class CSummaryLines<T>;
};

// The tree: itself the root line (key 0), owning every line through the index.
template <class T> class CSummaryLines : public CSummaryLine<T> {
public:
    using Line = CSummaryLine<T>;

    CSummaryLines() : m_index(10) { m_index.InitHashTable(19457); }
    ~CSummaryLines() override {
        POSITION pos = m_index.GetStartPosition();
        while (pos != nullptr) {
            LONG key;
            Line* pLine;
            m_index.GetNextAssoc(pos, key, pLine);
            delete pLine;
        }
        m_index.RemoveAll();
    }

    // FALSE without a change when the parent is unknown or the key is taken: replacing an entry
    // would lose its line or free it twice.
    BOOL AddLine(LONG nKey, LONG nParentKey, LPCTSTR pszTitle, INT_PTR nUserData, int nSort) {
        Line* pParent = nParentKey == m_nRootKey ? this : FindLine(nParentKey);
        if (pParent == nullptr || nKey == m_nRootKey || FindLine(nKey) != nullptr)
            return FALSE;
        Line* pLine = pParent->CreateSubLine(nKey);
        m_index[nKey] = pLine;
        if (pszTitle != nullptr && *pszTitle != 0)
            pLine->m_pTitle = std::make_unique<CString>(pszTitle);
        pLine->m_nUserData = nUserData;
        pLine->m_nSort = nSort;
        m_bTotalsValid = 0;
        return TRUE;
    }

    BOOL AddValues(LONG nKey, const T& values) {
        Line* pLine = nKey == m_nRootKey ? this : FindLine(nKey);
        if (pLine == nullptr)
            return FALSE;
        pLine->Add(values);
        m_bTotalsValid = 0;
        return TRUE;
    }

    // The root for the root key; null for an unknown key.
    Line* FindLine(LONG nKey) const {
        if (nKey == m_nRootKey)
            return const_cast<CSummaryLines*>(this);
        Line* pLine = nullptr;
        return m_index.Lookup(nKey, pLine) ? pLine : nullptr;
    }
    INT_PTR GetLineCount() const { return m_index.GetCount(); }
    // The bytes the tree holds: its index and every line, the root's own rows included (one walk
    // of the index).
    size_t GetMemoryBytes() const {
        size_t bytes = Line::GetMemoryBytes() + Line::MapBytes(m_index) + m_further.GetValueBytes();
        POSITION pos = m_index.GetStartPosition();
        while (pos != nullptr) {
            LONG key;
            Line* pLine;
            m_index.GetNextAssoc(pos, key, pLine);
            bytes += sizeof(Line) + pLine->GetMemoryBytes();
        }
        return bytes;
    }

    LONG m_nRootKey = 0;
    int m_bTotalsValid = 0;
    T m_further;

private:
    CMap<LONG, LONG, Line*, Line*> m_index;
};
