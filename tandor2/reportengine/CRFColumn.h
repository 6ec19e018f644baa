#pragma once
// What the registered report fields share: a fixed id, title, usage, catalogue place and CSS class,
// and a main result column read once per row, its group id and text made from its number. Each
// registered class has a static factory named after it (CDeclare_CRF_Sex for CRF_Sex).

#include "tandor2/reportengine/CRepField.h"

// The fixed description of a registered field.
struct CRFInfo {
    int nFieldID;
    LPCTSTR pszTitle;
    LPCTSTR pszKey;
    // The result column the field reads (the select term's name or alias).
    LPCTSTR pszColumn;
    int nUsage;
    int nParentID;
    LPCTSTR pszClass;
    // The field may multiply the clients counted: its title gets "*" and the report a note.
    bool bDuplicationNote = false;
};

class CRF_Column : public CRepField {
public:
    explicit CRF_Column(const CRFInfo& info) : m_info(info), m_sColumn(info.pszColumn) {}

    int GetFieldID() override { return m_info.nFieldID; }
    CString GetColumnName() override { return m_sColumn; }
    CString GetFieldTitle() override;
    CString GetFootnote(CStringArrayX& footnotes) override;
    // By default the client table's column of the field's name, the client table joined first.
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    // The step of the client table the column is read from.
    void AddTableSteps(CRepBaseData& data, ReportTableSteps& steps) override;
    int Bind(CxResult* pResult) override;
    CString GetDetValue() override;
    int GetGroupID() override;
    LPCTSTR GetSumTitle() override;
    CString GetCellClass() override { return m_info.pszClass; }
    int GetUsage() override { return m_info.nUsage; }
    int GetParentID() override { return m_info.nParentID; }

protected:
    // On a new row: the main column's number into m_nValue, then OnRow.
    void Read();
    // The row's group id and text from m_nValue; by default the group id is the value.
    virtual void OnRow() { m_nGroup = m_nValue; }
    // A column's raw text in the current row: empty for no row, no column or NULL.
    CString RawText(int nColumn) const;
    // The position of another column of the result, -1 when missing.
    int FindColumn(LPCTSTR pszName) const;

    CRFInfo m_info;
    CString m_sColumn;
    int m_nValue = 0;
    int m_nGroup = 0;
    CString m_sText;
};

// A text of the field translated on first use and kept: rows are many, the texts few.
class CRFText {
public:
    CRFText(LPCTSTR pszText, LPCTSTR pszKey) : m_pszText(pszText), m_pszKey(pszKey) {}
    const CString& Get();

private:
    LPCTSTR m_pszText;
    LPCTSTR m_pszKey;
    CString m_sTranslated;
    bool m_bTranslated = false;
};

// The reference of the report's note "Некоторые поля могут привести к дублированию количества
// клиентов", added to the footnotes once.
CString DuplicationNote(CStringArrayX& footnotes);

// The factory of a registered field class with one field and a default constructor.
#define DECLARE_CRF_FIELD_FACTORY(Field)                                                                     \
    namespace {                                                                                              \
    class CDeclare_##Field : public CDeclare_CRF_Field {                                                     \
    public:                                                                                                  \
        CDeclare_##Field() : CDeclare_CRF_Field(u"" #Field) {}                                               \
        void CreateFields(CRepFieldArray& fields) override { fields.Add(new Field); }                        \
    };                                                                                                       \
    CDeclare_##Field s_declare##Field;                                                                       \
    }
