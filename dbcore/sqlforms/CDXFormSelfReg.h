#pragma once
// Registered edit forms: each CDXFormSelfReg stands for one edit form class, named so that links
// ("sqledit:<form>:<action>:<row>[:wait]"), link arguments ("SQLEdit=<form>,<action>,<row>") and the
// application query "sqledit" can open it for a row. A form opens only when the access object that
// guards it allows the action.

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/forms/DXRecord.h"

class CCoWnd;
class CDXForm;
class CStringArrayX;

class CDXFormSelfReg : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CDXFormSelfReg)
public:
    // Joins srgSQLEditForms in the start-up pass.
    void Init(int bFirstPass) override;

    // The form for the action on the row, through a list of its own that ends with the call; null
    // when nothing opened (the access refusal is in the error collection). The link arguments are
    // the caller's and must live while the form opens.
    virtual CDXForm* Create(EditActions action, LONG nRowID, CStringArrayX* pArgs);
    // The name links use.
    virtual CString GetFormName() = 0;
    virtual CString GetFormTable() = 0;
    // The form class's static creator.
    virtual DXEditorFactory GetEditorClass() = 0;
    virtual CDXForm* CreateEditorForm(CCoWnd* pCoWnd, LPCWSTR pszKey) = 0;
    // The access object guarding the form; 0 for none.
    virtual int GetAccessObject() { return 0; }

    // The first registered form of the name (case-sensitive); null when none.
    static CDXFormSelfReg* Find(LPCWSTR pszFormName);
    // The first registered form made by the editor class, or else the first for the table; null
    // when none.
    static CDXFormSelfReg* Find(DXEditorFactory editor, LPCWSTR pszTable);
    // The access object of that form; 0 when there is none.
    static int AccessObjectFor(DXEditorFactory editor, LPCWSTR pszTable);
};

// The parser of "sqledit:" links and link arguments, and the processor of the query "sqledit".
class CSelfRegSQLEditURL : public CURLParserSelfRegister, public CxAppQuery {
    DECLARE_DYNAMIC(CSelfRegSQLEditURL)
public:
    // Asked for every query, it answers the "sqledit" verb only.
    CSelfRegSQLEditURL() : CxAppQuery(static_cast<UINT>(-1), 10) {}

    void Init(int bFirstPass) override;
    void PreDestroy() override;
    // "sqledit:<form>:<action>:<row>[:wait]"; "sqledit:<form>:<anything>" adds a row. FALSE when the
    // link is not one or names no registered form; TRUE when a form was asked for, also when the
    // access manager refused it.
    BOOL ParseURL(CString& sLink) override;
    // The first entry "SQLEdit=<form>,<action>,<row>", the rest the form's link arguments (the first
    // entry is removed). FALSE for fewer than two entries, any other first entry and an unknown form.
    BOOL ParseURLEx(CStringArrayX& parts) override;
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;

    UINT GetToken() const { return m_nToken; }

private:
    UINT m_nToken = 0;
};
