#include "dbcore/backup/ExchangeKeys.h"

#include "dbcore/backup/OrgCode.h"
#include "dbcore/backup/PackageSignature.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Digest.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

#include <map>
#include <utility>

namespace {

constexpr LPCWSTR kPrefix = u"ExchangeKey.";
// dbsettings.cVariable holds 64 characters, and the server cuts a longer name without an error: a
// code whose hex would not fit is named by a digest of its one form behind this mark.
constexpr int kMostName = 64;
constexpr LPCWSTR kDigestMark = u"=";
constexpr LPCWSTR kFormVariable = u"ExchangeKeyForm";
// The form of the variables' names: the one form that follows the server's comparison.
constexpr LPCWSTR kForm = u"2";

CString Tr(LPCWSTR pszText) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, u"ConvertExchangeKeys", TRUE))
                                 : CString(pszText);
}

struct KeyVariable {
    CString name, value;
};

// Every key variable with its value; false when the server refused.
bool ReadKeyVariables(CxSQL* pSQL, std::vector<KeyVariable>& variables) {
    CxResult rows =
        pSQL->Query(u"SELECT cVariable,cValue FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%'");
    if (!rows.isValid())
        return false;
    while (rows.FetchRow(-1))
        variables.push_back({rows.SFieldValue(LONG(0)), rows.SFieldValue(LONG(1))});
    return true;
}

bool Run(CxSQL* pSQL, const CString& sql) {
    return pSQL->Query(sql).isValid();
}

} // namespace

CString ExchangeKeyVariable(const CString& code) {
    const std::string key = OrgCodeKey(code).ToUtf8();
    const CString named = kPrefix + CString::FromUtf8(ToHex(key));
    if (named.GetLength() <= kMostName)
        return named;
    char digest[65] = {};
    CalcSHA256Hex(key.data(), int(key.size()), digest);
    const CString head = CString(kPrefix) + kDigestMark;
    return head + CString::FromUtf8(digest).Left(kMostName - head.GetLength());
}

bool ExchangeKeyCode(const CString& variable, CString& code) {
    const CString prefix(kPrefix);
    if (variable.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return false;
    std::string bytes;
    if (!FromHex(variable.Mid(prefix.GetLength()).ToUtf8(), bytes) || bytes.empty())
        return false;
    code = CString::FromUtf8(bytes);
    // A name whose bytes are no UTF-8 names no code.
    return code.ToUtf8() == bytes;
}

bool ForgetExchangeKeys(CxSQL* pSQL, const CString& code) {
    std::vector<KeyVariable> variables;
    if (pSQL == nullptr || !ReadKeyVariables(pSQL, variables))
        return false;
    const CString key = OrgCodeKey(code), own = ExchangeKeyVariable(code);
    for (const KeyVariable& variable : variables) {
        CString named;
        const bool bSame = variable.name.CompareNoCase(own) == 0 ||
                           (ExchangeKeyCode(variable.name, named) && OrgCodeKey(named) == key);
        if (bSame && !Run(pSQL, u"DELETE FROM dbsettings WHERE cVariable=" + SafeSQL(variable.name, 0)))
            return false;
    }
    return true;
}

bool ConvertExchangeKeys(CxSQL* pSQL, const std::vector<CString>& codes) {
    if (pSQL == nullptr || GetDBVariable(pSQL, kFormVariable, u"") == kForm)
        return true;
    std::vector<KeyVariable> variables;
    if (!ReadKeyVariables(pSQL, variables))
        return false;
    // The code a variable was stored for is the one it is named by, or, where that is in the
    // earlier one form, any code of that form: ИВА may be ЙВА's.
    std::map<CString, std::vector<const KeyVariable*>> owned; // by the owner's code
    std::vector<std::pair<CString, CString>> dropped;         // the code or the variable's name, why
    for (const KeyVariable& variable : variables) {
        CString named;
        // A name as long as the column may have been cut, and names another code than its own.
        if (variable.name.GetLength() >= kMostName || !ExchangeKeyCode(variable.name, named)) {
            dropped.emplace_back(variable.name, Tr(u"имя переменной не является кодом организации"));
            continue;
        }
        const bool bEarlierForm = EarlierOrgCodeKey(named) == named;
        std::vector<CString> owners;
        for (const CString& code : codes) {
            if (OrgCodeKey(code) == OrgCodeKey(named) || (bEarlierForm && EarlierOrgCodeKey(code) == named))
                owners.push_back(code);
        }
        if (owners.size() == 1)
            owned[owners[0]].push_back(&variable);
        else
            dropped.emplace_back(named, owners.empty() ? Tr(u"нет организации с таким кодом")
                                                       : Tr(u"код подходит нескольким организациям"));
    }
    std::vector<std::pair<CString, CString>> kept; // variable, key
    for (const auto& [code, keys] : owned) {
        bool bOne = true;
        for (const KeyVariable* pVariable : keys)
            bOne = bOne && pVariable->value.CompareNoCase(keys[0]->value) == 0;
        if (bOne) {
            kept.emplace_back(ExchangeKeyVariable(code), keys[0]->value);
            continue;
        }
        for (const KeyVariable* pVariable : keys) {
            CString named;
            ExchangeKeyCode(pVariable->name, named);
            dropped.emplace_back(named, Tr(u"у организации есть и другой ключ"));
        }
    }
    if (!pSQL->StartTransaction())
        return false;
    bool bDone = Run(pSQL, u"DELETE FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%'");
    for (const auto& [name, value] : kept)
        bDone = bDone && SetDBVariable(pSQL, name, value) != 0;
    bDone = bDone && SetDBVariable(pSQL, kFormVariable, kForm) != 0;
    if (!bDone || !pSQL->Commit()) {
        pSQL->Rollback();
        return false;
    }
    for (const auto& [code, reason] : dropped) {
        CString text =
            Tr(u"Ключ организации {code} удален ({reason}): следующий пакет этой организации будет "
               u"принят как первый, со сверкой отпечатка ключа");
        text.Replace(u"{code}", code);
        text.Replace(u"{reason}", reason);
        CvLog log(Tr(u"Ключи организаций"), text);
    }
    return true;
}
