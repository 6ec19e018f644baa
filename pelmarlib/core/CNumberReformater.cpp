/*
 * Formats numbers as digits, driven by the inherited parameters, or as words for amounts. For
 * words, SetFormatAsStringParam fills one flat list addressed by fixed positions, FormatAsString
 * splits the amount into groups of three digits, and _Conv999 spells each group. The decimal
 * overload only takes the value apart and passes it to the integer one. Digits come either from
 * the C run-time, with the process locale's decimal point, or from decimal's own text, where the
 * point is replaced on request.
 */
#include "pelmarlib/core/CNumberReformater.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Decimal.h"
#include "pelmarlib/core/NumberFormat.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/string/Format.h"

namespace {

// Five blocks of nine words (45) and three scale blocks of four (12). The positions below rely on
// this layout, so a change to the list must change them too.
constexpr int kNumberWordCount = 57;
// Twelve digits, the most that the four groups in FormatAsString can hold.
constexpr LONGLONG kMaxAmount = 999999999999LL;

// Positions in the number words.
constexpr int kUnitsMasculine = 0;
constexpr int kUnitsFeminine = 9;
constexpr int kTeens = 18;
// Starts at ten, so the word for 10 is found here and the teens begin at 11.
constexpr int kTens = 27;
constexpr int kHundreds = 36;
// Each scale block is a gender digit followed by the "one", "few" and "many" forms.
constexpr int kThousands = 45;
constexpr int kMillions = 49;
constexpr int kBillions = 53;

// The C run-time's formatting of one value: its decimal point is the process locale's.
CString FormatInLocale(LPCTSTR pszFormat, double value) {
    std::u16string text;
    platform::FormatAppend(text, pszFormat, platform::MakeFormatArgs(value), platform::GetCrtDecimalPoint());
    return CString(text.c_str());
}

// Without an application object the Russian text is used as it stands.
LPCTSTR Translate(LPCTSTR text, LPCTSTR key) {
    return g_pThisAPP ? g_pThisAPP->TranslateString(text, key, TRUE) : text;
}

// 0 the "one" form, 1 "few", 2 "many", by the last two digits.
int WordForm(LONGLONG n) {
    // The teens are tested first: 21 takes the "one" form, but 11 and 111 take "many".
    const int lastTwo = static_cast<int>(n % 100);
    if (lastTwo >= 11 && lastTwo <= 19)
        return 2;
    const int last = lastTwo % 10;
    return last == 1 ? 0 : (last >= 2 && last <= 4 ? 1 : 2);
}

// The word of a unit or fraction list: one per last digit, the last one standing for the rest.
CString PickWord(const CStringArrayX& words, LONGLONG n) {
    if (words.GetSize() == 0)
        return CString();
    const int lastTwo = static_cast<int>(n % 100);
    int index = lastTwo >= 11 && lastTwo <= 19 ? lastTwo : lastTwo % 10;
    // With six words, 23 picks index 3, while 7 and 12 are both cut to 5. A shorter list therefore
    // works as long as its last word suits all higher digits.
    index = std::min(index, static_cast<int>(words.GetSize()) - 1);
    return words.GetAt(index);
}

void AddWord(CString& text, const CString& word) {
    // Skipping empty words avoids doubled spaces where a group or list gives nothing.
    if (word.IsEmpty())
        return;
    if (!text.IsEmpty())
        text += u' ';
    text += word;
}

} // namespace

CNumberReformater::CNumberReformater(const CNumberReformater& other) : CStringReformater(other) {
    *this = other;
}

CNumberReformater& CNumberReformater::operator=(const CNumberReformater& other) {
    if (this == &other)
        return *this;
    CStringReformater::operator=(other);
    m_nFloatDigits = other.m_nFloatDigits;
    // The locale object is owned, so a copy gets its own; null stays null and Locale() creates it
    // when needed.
    m_pLocale.reset(other.m_pLocale ? new CLocaleInfo(*other.m_pLocale) : nullptr);
    m_numberWords.Copy(other.m_numberWords);
    m_unitWords.Copy(other.m_unitWords);
    m_fractionWords.Copy(other.m_fractionWords);
    m_nUnitGender = other.m_nUnitGender;
    return *this;
}

CLocaleInfo& CNumberReformater::Locale() {
    if (!m_pLocale)
        m_pLocale = std::make_unique<CLocaleInfo>(0x0400);
    return *m_pLocale;
}

BOOL CNumberReformater::ReformateString(CxString& text, REFPARAM form) {
    // Lower-cased for the comparisons below; a type other than integer, float or double is
    // refused.
    CString type(GetParameter(REFPARAM_NUMBER_TYPE, u"integer"));
    type.MakeLower();
    if (type == u"integer") {
        if (!text.IsNumber(0))
            return FALSE;
        text.Trim();
        if (text.IsEmpty()) {
            if (IsSet(REFPARAM_EMPTY_TEXT))
                text = GetParameter(REFPARAM_EMPTY_TEXT, u"");
            return TRUE;
        }
        const LONG value = text.ToLong();
        // The zero text replaces the number only if the parameter is set; otherwise 0 is formatted
        // like other values.
        if (value == 0 && IsSet(REFPARAM_ZERO_TEXT))
            text = GetParameter(REFPARAM_ZERO_TEXT, u"");
        else
            text = Format(GetParameter(REFPARAM_FORMAT, u"%d"), value);
        return TRUE;
    }
    if (type != u"float" && type != u"double")
        return FALSE;
    // The stored form ignores the zero text and has a point whatever the process locale, so a
    // result of "1,50" is kept as "1.50".
    if (form == REFPARAM_STORED) {
        const double value = ExtStrToD(text);
        CString stored = FormatInLocale(GetParameter(REFPARAM_FORMAT, u"%f"), value);
        stored.Replace(u',', u'.');
        text = stored;
        return TRUE;
    }
    if (!text.IsNumber(1))
        return FALSE;
    const double value = text.ToDouble();
    if (value == 0 && IsSet(REFPARAM_ZERO_TEXT))
        text = GetParameter(REFPARAM_ZERO_TEXT, u"");
    else
        text = FormatInLocale(GetParameter(REFPARAM_FORMAT, u"%f"), value);
    return TRUE;
}

CNumberReformater& CNumberReformater::SetFloatDigitCount(int n) {
    SetParameter(REFPARAM_NUMBER_TYPE, u"float");
    // The doubled percent sign survives as one: n = 2 gives "%.2f".
    SetParameter(REFPARAM_FORMAT, Format(u"%%.%df", n));
    // Must agree with the format set above: the double overload of FormatNumber follows the
    // format, the decimal one this count.
    m_nFloatDigits = n;
    return *this;
}

CString CNumberReformater::FormatNumber(double value) {
    if (value == 0 && IsSet(REFPARAM_ZERO_TEXT))
        return CString(GetParameter(REFPARAM_ZERO_TEXT, u""));
    return FormatInLocale(GetParameter(REFPARAM_FORMAT, u"%f"), value);
}

CString CNumberReformater::FormatNumber(const decimal& value, int bLocalised) {
    // Tested before rounding, so 0.001 with two digits is formatted as a number and does not get
    // the zero text.
    if (value == decimal(static_cast<LONG>(0)) && IsSet(REFPARAM_ZERO_TEXT))
        return CString(GetParameter(REFPARAM_ZERO_TEXT, u""));
    decimal rounded(value);
    rounded.Round(m_nFloatDigits);
    CString text = rounded.ToString(-1);
    const int point = text.Find(u'.');
    const int have = point < 0 ? 0 : text.GetLength() - point - 1;
    // Rounding does not supply trailing zeros: with two digits, "2.5" has one and becomes "2.50",
    // and "3" becomes "3.00". With zero digits no point is added.
    if (have < m_nFloatDigits) {
        if (point < 0)
            text += u'.';
        text += CString(u'0', m_nFloatDigits - have);
    }
    // Comes last, because the search and padding above expect a point.
    if (bLocalised)
        text.Replace(u".", Locale().GetDecimalPoint());
    return text;
}

void CNumberReformater::SetFormatAsStringParam(LPCTSTR pszNumberWords, LPCTSTR pszUnitWords, int nUnitGender,
                                               LPCTSTR pszFractionWords) {
    m_nUnitGender = nUnitGender;
    // A null list keeps the words already loaded, or brings in the defaults if there are none.
    if (pszNumberWords != nullptr || m_numberWords.GetSize() == 0) {
        if (pszNumberWords != nullptr)
            m_numberWords.Explode(u",", pszNumberWords);
        // A list of another length would shift every position, so the defaults replace it.
        if (pszNumberWords == nullptr || m_numberWords.GetSize() != kNumberWordCount) {
            static constexpr LPCTSTR kKey = u"CNumberReformater::SetFormatAsStringParam";
            CString defaults(Translate(
                u"один,два,три,четыре,пять,шесть,семь,восемь,девять,одна,две,три,четыре,пять,шесть,семь,"
                u"восемь,девять,одиннадцать,двенадцать,тринадцать,четырнадцать,пятнадцать,шестнадцать,"
                u"семнадцать,восемнадцать,девятнадцать,десять,двадцать,тридцать,сорок,пятьдесят,шестьдесят,"
                u"семьдесят,восемьдесят,девяносто,сто,двести,триста,четыреста,пятьсот,шестьсот,семьсот,"
                u"восемьсот,девятьсот",
                kKey));
            defaults += u',';
            // The leading digit is the gender for the count before the scale word: 0 feminine for
            // thousands, 1 masculine for the other two. It is part of the translated text, so a
            // translation can change it.
            defaults += Translate(u"0,тысяча,тысячи,тысяч", kKey);
            defaults += u',';
            defaults += Translate(u"1,миллион,миллиона,миллионов", kKey);
            defaults += u',';
            defaults += Translate(u"1,миллиард,миллиарда,миллиардов", kKey);
            m_numberWords.Explode(u",", defaults);
        }
    }
    // Null leaves the earlier unit words in place; the fraction words follow the same rule.
    if (pszUnitWords != nullptr)
        m_unitWords.Explode(u",", pszUnitWords);
    if (pszFractionWords != nullptr)
        m_fractionWords.Explode(u",", pszFractionWords);
}

// Spells 0 to 999, with "" for 0. For 342 it takes positions 38, 30 and then 1 (masculine) or 10
// (feminine): "триста сорок два" or "триста сорок две".
CString CNumberReformater::_Conv999(LONG n, int bMasculine) {
    CString text;
    auto word = [&](int index) { return m_numberWords.SafeGetAt(index, u""); };
    if (n / 100 != 0)
        AddWord(text, word(kHundreds + static_cast<int>(n / 100) - 1));
    const LONG rest = n % 100;
    // 11 to 19 are single words: 115 takes position 36 and then 18 + 15 - 11 = 22, "пятнадцать".
    if (rest >= 11 && rest <= 19) {
        AddWord(text, word(kTeens + static_cast<int>(rest) - 11));
    } else {
        if (rest / 10 != 0)
            AddWord(text, word(kTens + static_cast<int>(rest / 10) - 1));
        if (rest % 10 != 0)
            AddWord(text,
                    word((bMasculine ? kUnitsMasculine : kUnitsFeminine) + static_cast<int>(rest % 10) - 1));
    }
    return text;
}

CString CNumberReformater::FormatAsString(LONGLONG amount, int nHundredths) {
    // Makes an earlier call of SetFormatAsStringParam optional; the defaults then come with
    // masculine units.
    if (m_numberWords.GetSize() == 0)
        SetFormatAsStringParam(nullptr, nullptr, 1, nullptr);
    // Negative amounts end here too, which the decimal overload uses to report an invalid value.
    if (amount < 0 || amount > kMaxAmount)
        return CString(Translate(u"Ошибка", u"CNumberReformater::FormatAsString"));

    CString text;
    struct Group {
        LONGLONG value;
        int words; // position of the gender and the three forms; -1 for the units
    };
    const Group groups[] = {
        {amount / 1000000000LL % 1000, kBillions},
        {amount / 1000000LL % 1000, kMillions},
        {amount / 1000LL % 1000, kThousands},
        {amount % 1000, -1},
    };
    for (const Group& g : groups) {
        // An empty group drops its scale word as well, so 1000005 mentions no thousands.
        if (g.value == 0)
            continue;
        if (g.words < 0) {
            AddWord(text, _Conv999(static_cast<LONG>(g.value), m_nUnitGender));
            continue;
        }
        // For 21000 the group is 21 and the gender digit 0, giving "двадцать одна"; form 0 then
        // picks position 46, "тысяча".
        const int masculine = CxString(m_numberWords.SafeGetAt(g.words, u"0")).ToLong();
        AddWord(text, _Conv999(static_cast<LONG>(g.value), masculine));
        AddWord(text, m_numberWords.SafeGetAt(g.words + 1 + WordForm(g.value), u""));
    }
    AddWord(text, PickWord(m_unitWords, amount % 1000));
    CxString result(text);
    // Done before the fraction is added, so the capital falls on the first word of the amount.
    result.UCFirst(0);
    // A negative count or an empty fraction list leaves the fraction out; otherwise it is written
    // in digits, 5 as "05".
    if (nHundredths >= 0 && m_fractionWords.GetSize() != 0) {
        AddWord(result, Format(u"%02d", nHundredths));
        AddWord(result, PickWord(m_fractionWords, nHundredths % 100));
    }
    return result;
}

CString CNumberReformater::FormatAsString(const decimal& value) {
    if (!value.IsValid())
        return FormatAsString(-1, 0);
    // The whole part may pass 32 bits, so both parts come from the plain text.
    const CString plain = value.ToString(-1);
    const bool negative = plain.Left(1) == u"-";
    LONGLONG whole = 0;
    int hundredths = 0;
    int i = negative ? 1 : 0;
    for (; i < plain.GetLength() && plain[i] >= u'0' && plain[i] <= u'9'; ++i) {
        // Checked before multiplying, so whole stays below about 10^13 and cannot overflow. The
        // value left is above the limit, which gives the error text.
        if (whole > kMaxAmount)
            break; // out of range whatever follows
        whole = whole * 10 + (plain[i] - u'0');
    }
    if (i < plain.GetLength() && plain[i] == u'.') {
        // Takes exactly two places without rounding: ".5" gives 50 and ".345" gives 34.
        for (int k = 1; k <= 2; ++k) {
            const int at = i + k;
            hundredths = hundredths * 10 + (at < plain.GetLength() ? plain[at] - u'0' : 0);
        }
    }
    if (negative) {
        whole = -whole;
        hundredths = -hundredths;
    }
    return FormatAsString(whole, hundredths);
}
