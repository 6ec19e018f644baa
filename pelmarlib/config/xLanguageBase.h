#pragma once
// One language of the signed configuration: its names and id, and its dictionary (the DIC element
// with one T per entry: source text O, translation S). The main program derives its language
// class from it and names the element.

#include "pelmarlib/config/XML2Parser.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/string/CString.h"

class xLanguageBase : public _XML2Tag {
public:
    class xDic : public _XML2Tag {
    public:
        // Each T element sets one entry of the map; the same object reads them all.
        class xT : public _XML2Tag, public CMapStringToString {
        public:
            xT() : CMapStringToString(10) {}
            bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
            // "<T O='source' S='translation'/>" for every entry.
            BXMLResult BuildXML(CAccStringT& acc) override;
        };

        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
        BXMLResult BuildXML(CAccStringT& acc) override;

        CString m_CreateDate;
        xT m_T;
    };

    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
    // The DIC element; the derived class writes its own element around it.
    BXMLResult BuildXML(CAccStringT& acc) override;
    void BuildXMLAttr(CAccStringT& acc) override;
    // The compiled file of this language, dated with the dictionary's CreateDate.
    virtual BOOL BuildLangCache();

    CMapStringToString& GetDictionary() { return m_Dic.m_T; }

    CString m_Name;
    CString m_Title;
    int m_Codepage = 0;
    CString m_Author;
    CString m_Desc;
    xDic m_Dic;
};

namespace cfg_detail {
// " name='value'" with the value escaped, written also when it is empty.
void AppendAttr(CAccStringT& acc, LPCTSTR pszName, LPCTSTR pszValue);
// A date as the configuration reads it: by the user's locale rules; invalid when unreadable.
COleDateTime ParseDate(LPCTSTR pszText);
} // namespace cfg_detail
