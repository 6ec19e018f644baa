#pragma once
// Numbers between their shown and stored texts, decimals with a fixed number of fraction digits,
// and amounts written in Russian words.

#include "pelmarlib/core/CLocaleInfo.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/CStringReformater.h"

#include <memory>

class decimal;

// Parameter ids.
constexpr int REFPARAM_ZERO_TEXT = 18863;   // text written for a value of zero
constexpr int REFPARAM_NUMBER_TYPE = 18864; // "integer" (the default), "float" or "double"
constexpr int REFPARAM_FORMAT = 18865;      // printf format of one value
constexpr int REFPARAM_EMPTY_TEXT = 20793;  // text written for an empty integer text

class CNumberReformater : public CStringReformater {
public:
    CNumberReformater() = default;
    CNumberReformater(const CNumberReformater& other);
    CNumberReformater& operator=(const CNumberReformater& other);
    ~CNumberReformater() override = default;

    BOOL ReformateString(CxString& text, REFPARAM form) override;

    // Type "float" with n fraction digits.
    CNumberReformater& SetFloatDigitCount(int n);
    CString FormatNumber(double value);
    // Exactly the fraction digit count of digits; with bLocalised the locale's decimal separator.
    CString FormatNumber(const decimal& value, int bLocalised);

    // Comma-separated lists; null leaves a list as it is. A number list without its 57 words gives
    // the default list.
    void SetFormatAsStringParam(LPCTSTR pszNumberWords, LPCTSTR pszUnitWords, int nUnitGender,
                                LPCTSTR pszFractionWords);
    // The amount (0 to 999 999 999 999) in words with its unit words, then the hundredths (when 0
    // or more and fraction words are set) as two digits with their words.
    CString FormatAsString(LONGLONG amount, int nHundredths);
    // The whole part and the hundredths, both truncated towards zero.
    CString FormatAsString(const decimal& value);

private:
    CString _Conv999(LONG n, int bMasculine);
    CLocaleInfo& Locale();

    int m_nFloatDigits = 30;
    std::unique_ptr<CLocaleInfo> m_pLocale; // the user's default, made on first use
    CStringArrayX m_numberWords;
    CStringArrayX m_unitWords;
    CStringArrayX m_fractionWords;
    int m_nUnitGender = 0;
};
