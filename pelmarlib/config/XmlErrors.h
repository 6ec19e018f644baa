#pragma once
// The error entries both XML readers keep, and their text. The codes are the built-in error
// table's; the titles below stand in for that table's look-up until it is built.

#include "pelmarlib/core/CxArray.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

namespace xml_errors {
enum : LONG {
    _ERR_XML = 18900,
    _ERR_XML_DATA_NOT_PROCESSED = 18903,
    _ERR_XML_REQUIRED_ATTR_MISSED = 18905,
    _ERR_XML_WAITING_OPEN_BRACE = 18907,
    _ERR_XML_UNEXPECTED_END_OF_DATA = 18908,
    _ERR_XML_UNEXPECTED_CLOSE_TAG = 18909,
    _ERR_XML_UNEXPECTED_SYMBOL = 18910,
    _ERR_XML_INVALID_ATTRIBUTE = 18911,
    _ERR_XML_UNSUPPORTED_TAG = 18912,
    _ERR_XML_TAG_RETURN_ERROR = 18913,
};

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
