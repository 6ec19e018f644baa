#pragma once
// The nCount of a visits row. A material or service stores its quantity; a consultation or
// referral counted per client stores the OR of the kind bits given (2 referred, 4 counselled,
// 8 tested, 16 received a service, 32 received treatment, 512) and of its test result (64 positive,
// 128 negative, 256 not told), shown in one column per kind with the result in the kind-64 column.

#include <vector>

#include "platform/base/string/CString.h"

namespace visitcount {

constexpr int kByCode = 1;
constexpr int kResultKind = 64;
constexpr int kResultMask = 64 | 128 | 256;
constexpr int kMaterialGroupMask = 0x0FFF0000;
constexpr int kServiceGroup = 0x40000;
constexpr int kConsultGroup = 0x70000;

inline bool IsConsultation(int nType) {
    return (nType & kMaterialGroupMask) == kConsultGroup;
}
inline bool IsService(int nType) {
    return (nType & kMaterialGroupMask) == kServiceGroup;
}

// The kind columns a consultation records, from its directory flags: 2 up to 512 doubling; with the
// result kind 64, the bits 128 and 256 are its values, not kinds.
std::vector<int> KindsOf(int nSpecFlags);

struct KindCell {
    int nKind;      // the column's kind bit (64 for the result)
    CString sText;  // "1"/"0" for a kind, the result id (empty for none) for the result
    bool bUnlisted; // the flags no longer list this kind, but the stored value has it
};

// The cells of one stored consultation value: every kind the flags list, and every kind or result
// the value holds that the flags no longer list (so nothing stored is lost on the next save).
std::vector<KindCell> Decode(int nSpecFlags, int nCount);

// The leading decimal digits of a cell (after blanks, with a sign) as a number; 0 for none.
int CellNumber(const CString& text);

// How one cell adds to the stored value of its (row, item): a kind column adds its bit when the
// cell is non-zero, the result column adds the result id, a plain column gives its number.
// FALSE when a plain column meets a value already there: the sheet holds one item twice.
struct Accumulator {
    // nFlag: the kind bit, or -1 for a plain quantity; v: the cell's number (non-zero).
    static bool Add(int& nStored, bool bExists, int nFlag, int v, bool bResult);
};

} // namespace visitcount
