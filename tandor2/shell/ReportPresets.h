#pragma once
// Report presets of both generations: their XML (one line, single quotes, "#"-escaped, integers
// only when not 0 and texts only when not empty), the user's own lists in the profile and the
// configuration's predefined lists. Version 2 presets name report fields by id, version 1 presets
// name visit-report columns by id.

#include "pelmarlib/config/XML2Parser.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/lists/CxListSelOrder.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <vector>

class CAccStringT;

namespace presets {

// An ordered list of ids written as <Name><Item ID='n'/>...</Name>, or <Name/> when empty.
class xIDList : public _XML2Tag {
public:
    explicit xIDList(LPCTSTR pszName) : m_pszName(pszName) {}
    xIDList(const xIDList& other) : _XML2Tag(), m_pszName(other.m_pszName) { Copy(other); }
    xIDList& operator=(const xIDList& other) {
        Copy(other);
        return *this;
    }
    ~xIDList() override = default;

    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
    BXMLResult BuildXML(CAccStringT& acc) override;

    // Emptied, then the source's ids appended in order.
    void Copy(const xIDList& other);
    void Add(int nID);
    int GetCount() const { return static_cast<int>(m_Items.GetSize()); }
    int GetID(int i) const { return m_Items[i]->m_nID; }

    LPCTSTR m_pszName; // as written
    CxXMLIDArray m_Items;
    // Missing from the text it was read from, in the read form: written only once it has ids.
    bool m_bAbsent = false;
};

// What both generations' presets share: the texts and integers of the attributes in written order.
struct AttrField {
    LPCTSTR name;
    CString* text;
    int* number;
};

// How a list writes itself: every list, or, for a text read, a list or id list the text lacked left
// out while empty. A signature covers which lists a text holds (not the attributes' case or order),
// so a signed configuration written back still verifies.
enum class WriteForm { Own, AsRead };

// What both generations' presets share: the element of the concrete preset's name with its
// attributes (Fields) and its id lists (ListAt), and the attributes by name.
class xPreset : public _XML2Tag, public CXML2RecordExt {
public:
    xPreset(const xPreset&) = delete;
    xPreset& operator=(const xPreset&) = delete;

    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
    BXMLResult BuildXML(CAccStringT& acc) override;

    // The attributes by name in any case; numbers through their leading decimal digits.
    using CXML2RecordExt::SetFieldValue;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    // A preset is no table row: it has no index.
    CString GetDXIndex() override { return CString(); }
    void SetDXIndex(LPCWSTR) override {}

    // The id lists in written order; null past the last.
    virtual xIDList* ListAt(int i) = 0;
    // Read in the read form: every list absent until the text names it.
    void UseReadForm();
    // Written in the engine's form from now on, every list included.
    void UseOwnForm();
    WriteForm m_Form = WriteForm::Own;

protected:
    explicit xPreset(LPCTSTR pszTag) : m_pszTag(pszTag) {}
    ~xPreset() override = default;
    // The attributes in written order.
    virtual std::vector<AttrField> Fields() = 0;
    // Every attribute, every id list and the form of a preset of the same record: what Fields and
    // ListAt name is the whole record.
    void CopyPreset(const xPreset& other);

private:
    LPCTSTR m_pszTag; // as written
};

// What both generations' lists share: the presets read (each in the read form when the list keeps
// that form), the element written and the list as one text. List is the concrete list: it holds its
// presets (of type List::Preset) in m_Presets and names its element in kTag.
template <class List> class xPresetList : public _XML2Tag {
public:
    xPresetList(const xPresetList&) = delete;
    xPresetList& operator=(const xPresetList&) = delete;

    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
    BXMLResult BuildXML(CAccStringT& acc) override;

    // Reads one text into the list (appending); false when it does not parse, the presets read
    // before the fault kept. With bReport the parser's lines go to the application's errors.
    bool ParseText(LPCTSTR pszText, BOOL bReport);
    CString BuildText();
    // The first preset with exactly this title, or -1.
    int FindTitle(const CString& title) const;

    const WriteForm m_Form;
    bool m_bRead = false; // its element was read

protected:
    explicit xPresetList(WriteForm form) : m_Form(form) {}
    ~xPresetList() override = default;
    // The user's list in the profile under the key: an empty or missing value is an empty list and
    // succeeds.
    bool LoadProfile(LPCTSTR pszKey);
    BOOL SaveProfile(LPCTSTR pszKey);

private:
    List& Self() { return static_cast<List&>(*this); }
    const List& Self() const { return static_cast<const List&>(*this); }
};

} // namespace presets

class xTNReportPresets2 : public presets::xPresetList<xTNReportPresets2> {
public:
    class xTNRepPreset2 : public presets::xPreset {
    public:
        static constexpr const char16_t* kTag = u"TNRepPreset2";

        class xDetailed : public presets::xIDList {
        public:
            xDetailed() : xIDList(u"Detailed") {}
        };
        class xSumRows : public presets::xIDList {
        public:
            xSumRows() : xIDList(u"SumRows") {}
        };
        class xSumCols : public presets::xIDList {
        public:
            xSumCols() : xIDList(u"SumCols") {}
        };
        class xSumCols2 : public presets::xIDList {
        public:
            xSumCols2() : xIDList(u"SumCols2") {}
        };
        class xSumGroup : public presets::xIDList {
        public:
            xSumGroup() : xIDList(u"SumGroup") {}
        };

        xTNRepPreset2() : xPreset(kTag) {}
        xTNRepPreset2(const xTNRepPreset2& other) : xPreset(kTag) { Copy(other); }
        xTNRepPreset2& operator=(const xTNRepPreset2& other) {
            Copy(other);
            return *this;
        }
        ~xTNRepPreset2() override = default;

        // Every field and every id list.
        void Copy(const xTNRepPreset2& other);

        int RepGrp = 0;
        int PivotMode = 0;  // 1: laid out for spreadsheet pivot tables
        int PeriodMode = 0; // 0 one period, 1 by months, 2 by years
        CString Title;
        CString Comment;
        int RecordType = 0; // 0 predefined, 2 the user's own
        int ClipCodes = 0;
        int DirOnly = 0;
        CString ProjectStartDate;
        xDetailed Detailed;
        xSumRows SumRows;
        xSumCols SumCols; // kept and written; no page edits it
        xSumCols2 SumCols2;
        xSumGroup SumGroup; // empty: grouped by client code

        presets::xIDList* ListAt(int i) override;

    private:
        std::vector<presets::AttrField> Fields() override;
    };
    using Preset = xTNRepPreset2;
    static constexpr const char16_t* kTag = u"TNReportPresets2";

    explicit xTNReportPresets2(presets::WriteForm form = presets::WriteForm::Own) : xPresetList(form) {}
    ~xTNReportPresets2() override = default;

    CxArray<xTNRepPreset2> m_Presets; // in document order
};

// The user's version 2 list in the profile ("Reports"/"TNPresets2").
class TNReportPresets2Ex : public xTNReportPresets2 {
public:
    bool Load();
    BOOL Save();
};

// A version 2 preset as the lists, the editor and the report run hold it.
class TNRepPresetEx2 : public xTNReportPresets2::xTNRepPreset2 {
public:
    TNRepPresetEx2() = default;
    explicit TNRepPresetEx2(const xTNReportPresets2::xTNRepPreset2& source) { Copy(source); }
    ~TNRepPresetEx2() override = default;
};

class xTNReportPresets : public presets::xPresetList<xTNReportPresets> {
public:
    class xTNRepPreset : public presets::xPreset {
    public:
        static constexpr const char16_t* kTag = u"TNRepPreset";

        class xDetailed : public presets::xIDList {
        public:
            xDetailed() : xIDList(u"Detailed") {}
        };
        class xSummary : public presets::xIDList {
        public:
            xSummary() : xIDList(u"Summary") {}
        };

        xTNRepPreset() : xPreset(kTag) {}
        xTNRepPreset(const xTNRepPreset& other) : xPreset(kTag) { Copy(other); }
        xTNRepPreset& operator=(const xTNRepPreset& other) {
            Copy(other);
            return *this;
        }
        ~xTNRepPreset() override = default;
        void Copy(const xTNRepPreset& other);

        CString Title;
        CString Comment;
        int RecordType = 0;
        int ClipCodes = 0;
        int DirOnly = 0;
        CString ProjectStartDate;
        xDetailed Detailed; // the detailed table's columns
        xSummary Summary;   // the summary table's columns

        presets::xIDList* ListAt(int i) override;

    private:
        std::vector<presets::AttrField> Fields() override;
    };
    using Preset = xTNRepPreset;
    static constexpr const char16_t* kTag = u"TNReportPresets";

    explicit xTNReportPresets(presets::WriteForm form = presets::WriteForm::Own) : xPresetList(form) {}
    ~xTNReportPresets() override = default;

    CxArray<xTNRepPreset> m_Presets;
};

// The user's version 1 list, kept by the version 2 rules under "Reports"/"TNPresets".
class TNReportPresetsEx : public xTNReportPresets {
public:
    bool Load();
    BOOL Save();
};

namespace presets {

// Profile section and keys of the user's lists.
inline constexpr const char16_t* kSection = u"Reports";
inline constexpr const char16_t* kKey2 = u"TNPresets2";
inline constexpr const char16_t* kKey1 = u"TNPresets";

// The configuration's predefined lists of the current language, read into the list (empty without
// a configuration or without the list).
void LoadConfigPresets2(xTNReportPresets2& out);
void LoadConfigPresets(xTNReportPresets& out);
inline void LoadConfigList(xTNReportPresets2& out) {
    LoadConfigPresets2(out);
}
inline void LoadConfigList(xTNReportPresets& out) {
    LoadConfigPresets(out);
}

// Titles are compared in the form the store keeps them: without blanks and line breaks at the ends.
CString StoredTitle(const CString& title);

} // namespace presets
