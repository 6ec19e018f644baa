#pragma once
// The element base of the workbook model (xWorkbook.h): every element keeps what stood between its
// tags, texts and child elements in reading order, so that writing it back reproduces the template
// with its indentation and line breaks. The tag bases below it number the cells and register their
// names for the converter (CXML2HTML.h); they only work inside a workbook the converter reads.

#include "pelmarlib/config/XML2Parser.h"
#include "pelmarlib/core/CxArray.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CAccStringT;

class HTMLExcelTag : public _XML2Tag {
public:
    // One content entry: 0 a text run (owned), 1 a child element (owned by a member or an owning
    // array of this element), 2 an element the program inserted (owned).
    struct DT {
        int nType = 0;
        void* pItem = nullptr;
    };
    enum { DT_TEXT = 0, DT_CHILD = 1, DT_OWNED = 2 };

    HTMLExcelTag() = default;
    HTMLExcelTag(const HTMLExcelTag&) = delete;
    HTMLExcelTag& operator=(const HTMLExcelTag&) = delete;
    ~HTMLExcelTag() override;

    bool OnData(_XML2Tag* pChild, _XMLData* pData) override;
    bool OnData(LPCTSTR pszText, _XMLData* pData) override;
    BXMLResult BuildXML(CAccStringT& acc) override;
    // The value as held, in double quotes: the template's references stay references.
    void AddNotEmptyAttr(CAccStringT& acc, LPCTSTR pszName, LPCTSTR pszValue) override;
    // The texts as held and every element's own rendering, in reading order.
    virtual void BuildHTML(CAccStringT& acc);

    const CxArray<DT>& GetContent() const { return m_content; }

protected:
    // Frees what the entries own and empties the list.
    void ClearContent();
    void AppendOwned(HTMLExcelTag* pElement);
    void AppendText(LPCTSTR pszText);

    // The writing of an element: "<Name", then the caller's attributes, then WriteContent.
    static void OpenTag(CAccStringT& acc, LPCTSTR pszName);
    // A number attribute is written only when it is not 0.
    void AddNumberAttr(CAccStringT& acc, LPCTSTR pszName, int nValue);
    // Closes the start tag and writes the content and the end tag, or "/>" when the content writes
    // nothing.
    BXMLResult WriteContent(CAccStringT& acc, LPCTSTR pszName);

    static CString TextAttr(_XMLData* pData, LPCTSTR pszUpperName);
    static int NumberAttr(_XMLData* pData, LPCTSTR pszUpperName);
    static bool IsTag(LPCTSTR pszUpperName, LPCTSTR pszName);
    template <class T> static T* AppendNew(CxObjArray<T*>& array) {
        T* pElement = new T;
        array.Add(pElement);
        return pElement;
    }

private:
    CxArray<DT> m_content;
};

// An element with no attributes and no children: only its texts ("<Author>", "<Zoom>", ...).
class HTMLExcelTextTag : public HTMLExcelTag {
public:
    explicit HTMLExcelTextTag(LPCTSTR pszName) : m_pszName(pszName) {}
    BXMLResult BuildXML(CAccStringT& acc) override;

private:
    LPCTSTR m_pszName;
};

// A Row: the rows are counted over all worksheets and each starts at column 1.
class HTMLExcelRowTag : public HTMLExcelTag {
public:
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
};

// A Cell: registered under its position key "R<row>C<column>"; its merge moves the next column on.
class HTMLExcelCellTag : public HTMLExcelTag {
public:
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
    // The filled cell: its content becomes the one element given (owned).
    void ReplaceContent(HTMLExcelTag* pElement);

protected:
    virtual int MergeAcross() const = 0;
};

// A NamedCell: registers the enclosing cell under its name (or its sorted name, by the name mode).
class HTMLExcelNamedTag : public HTMLExcelTag {
public:
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;

protected:
    virtual const CString& CellName() const = 0;
};

// A plain Data element: holds the text a filled cell shows.
class HTMLExcelDataTag : public HTMLExcelTag {
public:
    // The content becomes one text entry, also when the text is empty.
    void SetText(LPCTSTR pszText);
};

// A rich-text Font: rendered as an HTML font with its colour.
class HTMLExcelFontTag : public HTMLExcelTag {
public:
    void BuildHTML(CAccStringT& acc) override;

protected:
    virtual const CString& HtmlColor() const = 0;
};
