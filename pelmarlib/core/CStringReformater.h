#pragma once
// Reformatters convert a value between the text a control shows and the text that is stored, and
// give the input mask of an editor. Controls and grid cells hold a pointer to one.

#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/CxString.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// The direction of ReformateString.
typedef int REFPARAM;
constexpr REFPARAM REFPARAM_DISPLAY = 0;
constexpr REFPARAM REFPARAM_STORED = 1;

class CStringReformater {
public:
    CStringReformater() = default;
    CStringReformater(const CStringReformater& other);
    CStringReformater& operator=(const CStringReformater& other);
    virtual ~CStringReformater() = default;

    // TRUE when the text is acceptable; the text may be changed into the asked form.
    virtual BOOL ReformateString(CxString& text, REFPARAM form);
    virtual CString GetMask();

    CStringReformater& SetParameter(int id, LPCTSTR pszText);
    LPCTSTR GetParameter(int id, LPCTSTR pszFallback) const;
    BOOL IsSet(int id) const;

private:
    CxObj<CxMap<int, CString>*> m_pParameters; // null until the first SetParameter
};

class CDateReformater : public CStringReformater {
public:
    // "ddmmyy" and "ddmmyyyy" are taken as typed dates; the stored form is "%Y-%m-%d".
    BOOL ReformateString(CxString& text, REFPARAM form) override;
    // The short date of the user's locale with "#" for digits: "##\.##\.####" for day.month.year.
    CString GetMask() override;
};

extern CStringReformater g_BaseStringReformater;
extern CDateReformater g_BaseDateReformater;
