/*
 * Holds the pass-through reformatter, which accepts any text unchanged and has an empty mask, and
 * the date one, which turns typed dates into the shown or the stored form. Both carry optional
 * parameters in a map made on first use.
 */
#include "pelmarlib/core/CStringReformater.h"

#include "pelmarlib/core/CxOleDateTime.h"

CStringReformater g_BaseStringReformater;
CDateReformater g_BaseDateReformater;

CStringReformater::CStringReformater(const CStringReformater& other) {
    *this = other;
}

CStringReformater& CStringReformater::operator=(const CStringReformater& other) {
    if (this == &other)
        return *this;
    m_pParameters = nullptr;
    if (other.m_pParameters != nullptr) {
        // A new map is filled entry by entry, so a later SetParameter on one object does not reach
        // the other.
        auto* copy = new CxMap<int, CString>();
        for (POSITION pos = other.m_pParameters->InitScan(); other.m_pParameters->ScanNext(pos);) {
            const auto* e = other.m_pParameters->Current(pos);
            copy->AddElement(e->key, 0)->value = e->value;
        }
        m_pParameters = copy;
    }
    return *this;
}

BOOL CStringReformater::ReformateString(CxString&, REFPARAM) {
    return TRUE;
}

CString CStringReformater::GetMask() {
    return CString();
}

CStringReformater& CStringReformater::SetParameter(int id, LPCTSTR pszText) {
    if (m_pParameters == nullptr)
        m_pParameters = new CxMap<int, CString>();
    // Null text is stored as an empty one, so IsSet is still TRUE for the id.
    m_pParameters->AddElement(id, 0)->value = pszText ? pszText : u"";
    return *this;
}

LPCTSTR CStringReformater::GetParameter(int id, LPCTSTR pszFallback) const {
    if (m_pParameters == nullptr)
        return pszFallback;
    const auto* e = m_pParameters->FindStruct(id, 0);
    return e ? e->value.GetString() : pszFallback;
}

BOOL CStringReformater::IsSet(int id) const {
    return m_pParameters != nullptr && m_pParameters->FindStruct(id, 0) != nullptr;
}

BOOL CDateReformater::ReformateString(CxString& text, REFPARAM form) {
    if ((text.GetLength() == 6 || text.GetLength() == 8) && !text.IsEmpty()) {
        bool digits = true;
        for (int i = 0; i < text.GetLength(); ++i)
            digits = digits && text[i] >= u'0' && text[i] <= u'9';
        if (digits) {
            // Position 4 goes first, since a dot at 2 would shift it: "311299" becomes "3112.99",
            // then "31.12.99".
            text.Insert(4, u'.');
            text.Insert(2, u'.');
        }
    }
    if (form == REFPARAM_STORED) {
        CxOleDateTime date;
        if (!date.ParseDateTime(text, 0, LANG_USER_DEFAULT))
            return FALSE;
        text = date.Format(u"%Y-%m-%d");
        return TRUE;
    }
    // An empty result replaces the caller's text as well as giving FALSE.
    text = ReformatDate(text, u"");
    return !text.IsEmpty();
}

CString CDateReformater::GetMask() {
    // The sample date has only the digits 1 and 9 and a two-digit day and month, so two
    // replacements cover every digit: "11.11.1999" ends as "##\.##\.####".
    const CxOleDateTime sample(COleDateTime(1999, 11, 11, 0, 0, 0));
    CString mask = sample.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT);
    mask.Replace(u'1', u'#');
    mask.Replace(u'9', u'#');
    mask.Replace(u".", u"\\.");
    return mask;
}
