#pragma once
// A query result as one HTML table: registered columns, each a header caption, the result field it
// shows and a type that becomes the CSS class of its cells.

#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/string/CString.h"

class CAccStringT;

class CFastRepTable {
public:
    enum COLTYPE { ctString = 0, ctNumber = 1, ctDate = 2, ctYesNo = 3 };

    struct DATA {
        CString sCaption;
        int nFieldPos = -1; // set by BuildHTML
        CString sFieldName;
        int nType = ctString;
    };

    explicit CFastRepTable(LPCTSTR pszClassName = u"FRTable");
    ~CFastRepTable() = default;
    CFastRepTable(const CFastRepTable& other) : m_sClassName(other.m_sClassName) {
        m_columns = other.m_columns;
    }
    CFastRepTable& operator=(const CFastRepTable& other);

    void RegisterColumn(LPCTSTR pszCaption, LPCTSTR pszFieldName, int nType);
    // The header row, then one row per fetched result row. The class name is written as given.
    void BuildHTML(CxResult result, CAccStringT& out);

    const CxArray<DATA>& GetColumns() const { return m_columns; }

private:
    CxArray<DATA> m_columns;
    CString m_sClassName;
};
