#pragma once
// Enumerations whose items live in a table (nDirType, nID, cName, cDesc), one directory type per
// enumeration, loaded once the database connection is established; and the auto-complete source
// that suggests the names of a table beginning with the typed text.

#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/core/CEnum.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/EnumSQL.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <memory>

class CxSQLFilter;
class CxTable;

class CEnumSQL : public CEnum {
public:
    // Joins the after-login group; on that pass a bound enumeration loads its rows.
    class CSelfRegisterObjectEnumSQL : public CSelfRegisterObject {
    public:
        explicit CSelfRegisterObjectEnumSQL(CEnumSQL* pEnum) : m_pEnum(pEnum) {}
        void Init(int bFirstPass) override;

    private:
        CEnumSQL* m_pEnum; // not owned
    };

    CEnumSQL();
    ~CEnumSQL() override;

    void SetMode(ENUMMODE mode, LPCTSTR pszTable, int nDirType);
    using CEnum::SetMode;
    int GetDirType() const { return m_nDirType; }

    // Adds and updates items from the rows of the directory type, in id order; false when a row was
    // rejected (bit flags: an id that is 0, not one bit, or sharing a bit with an item).
    bool SQLLoad();
    // Replaces the stored rows of the directory type by the items, in one transaction.
    bool SQLSave();
    // Writes each item as a row of the table keyed by sKey with its title in sName and the column
    // assignments of its description ("col=value,col=value"); up-to-date rows are left alone. A
    // description naming a column with anything but letters, digits and "_" runs no statement at
    // all: false, with a collected message.
    bool SQLReplaceData(LPCTSTR pszKey, LPCTSTR pszName);

private:
    int m_nDirType = -1;
    CString m_sTable;
    std::unique_ptr<CSelfRegisterObjectEnumSQL> m_pRegistration;
};

class CSQLAutoComplete : public CAutoCompleteManager {
    DECLARE_DYNAMIC(CSQLAutoComplete)
public:
    CSQLAutoComplete() = default;
    explicit CSQLAutoComplete(CxTable* pTable) : m_pTable(pTable) {}

    // Returns the filter set before; neither is owned.
    CxSQLFilter* SetSQLFilter(CxSQLFilter* pFilter);

    void OnAddAutoCompleteWord(LPCWSTR) override {}
    BOOL OnApplyAutoCompleteAdd() override { return 0; }
    // At most 10 names of the table that begin with the text (what the user typed, "%" and "_"
    // included, is matched literally), folders left out, in ascending order.
    BOOL OnEditBoxChange(CAutoCompleteControl* pControl, LPCWSTR pszText, CPoint pt) override;
    BOOL SaveAutoCompleteString(LPCWSTR, LPCWSTR) override { return 0; }
    int SetMaxWordsCount(int) override { return -1; }
    BOOL OnCloseAutoCompleControl(CAutoCompleteControl*) override { return 1; }
    BOOL LoadDictionary(LPCWSTR) override { return 1; }
    BOOL SaveDictionary(LPCWSTR) override { return 1; }
    BOOL LoadToString(CString&) override { return 0; }

private:
    CxTable* m_pTable = nullptr;      // not owned
    CxSQLFilter* m_pFilter = nullptr; // not owned
};

// How a LIKE pattern matches the typed text: at the start, anywhere, or word by word in order anywhere
// (words split at spaces).
enum LikeForm { likePrefix = 0, likeContains = 1, likeWords = 2 };
// The LIKE operand matching the text, quoted, with its escape clause ("'...' ESCAPE '!'"): every
// character of the text, "%", "_", "!", quotes and backslashes included, matches only itself.
CString LikePattern(LPCTSTR pszText, LikeForm form);

class CxExecuter;
class CxField;
// The rows whose value reads as the typed text: equal to it, or, for a field shown without the
// import suffix (CxField::ShownText), the text and a suffix; the equal row is ordered first.
void WhereShownText(CxExecuter& ex, CxField* pField, const CString& text, LPCTSTR pszOperator = nullptr);
