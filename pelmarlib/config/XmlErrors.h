#pragma once
// The error entries both XML readers keep, and their text. The codes and titles are those of the
// built-in error table (xErrors).

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CxArray.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

namespace xml_errors {
// The translated title of an error code; empty for a code the table does not know.
CString ErrorTitle(LONG nCode);
} // namespace xml_errors

// An owning list of error entries in the order they were added.
class CXmlErrorList {
public:
    struct ERRDATA {
        CString sInfo;
        LONG nCode = 0;
    };

    void AddErrorInfo(LONG nCode, LPCTSTR pszInfo);
    // For each entry "(code) title", then the information on a line of its own when there is any;
    // lines joined with single line feeds, none at the end. bClear deletes the entries.
    CString GetErrorString(BOOL bClear);
    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }
    const ERRDATA* GetAt(int i) const { return m_entries.GetAt(i); }

    // Hands the text (clearing the list) to the application's error messages, when there is an
    // application object.
    void Report();

private:
    CxObjArray<ERRDATA*> m_entries;
};
