/*
 * Converts the stored number of a visit row into grid cells and back. KindsOf names the columns
 * for a set of directory flags, and Decode fills them from a stored value. On the way back
 * CellNumber reads each cell's text and Accumulator::Add merges the numbers one at a time. Nothing
 * here keeps state: the running value belongs to the caller.
 */
#include "tandor2/statements/VisitCount.h"

namespace visitcount {

std::vector<int> KindsOf(int nSpecFlags) {
    std::vector<int> kinds;
    for (int bit = 2; bit <= 512; bit <<= 1) {
        if ((nSpecFlags & bit) == 0)
            continue;
        if ((bit == 128 || bit == 256) && (nSpecFlags & kResultKind) != 0)
            continue;
        kinds.push_back(bit);
    }
    return kinds;
}

// With flags 2|64, a count of 130 gives "1" for kind 2 and "128" for kind 64. A count of 6 gives
// "1" for kind 2, an unlisted "1" for kind 4 and an empty result.
std::vector<KindCell> Decode(int nSpecFlags, int nCount) {
    std::vector<KindCell> cells;
    const bool bResultListed = (nSpecFlags & kResultKind) != 0;
    for (int bit = 2; bit <= 512; bit <<= 1) {
        if (bit == kResultKind) {
            // Without a listed result, a 128 or 256 that the flags list is a kind, not a result.
            const int nMask = bResultListed ? kResultMask : kResultMask & ~(nSpecFlags & (128 | 256));
            const int nResult = nCount & nMask;
            if (bResultListed || nResult != 0) {
                CString text;
                if (nResult != 0)
                    text.Format(u"%d", nResult);
                cells.push_back({bit, text, !bResultListed});
            }
            continue;
        }
        // Result values, never kinds of their own once the value is read as a result.
        if (bit == 128 || bit == 256) {
            if (bResultListed || (nSpecFlags & bit) == 0)
                continue;
        }
        const bool bListed = (nSpecFlags & bit) != 0;
        const bool bSet = (nCount & bit) != 0;
        if (bListed || (bSet && bit != 128 && bit != 256))
            cells.push_back({bit, bSet ? CString(u"1") : CString(u"0"), !bListed});
    }
    return cells;
}

int CellNumber(const CString& text) {
    const int n = text.GetLength();
    int i = 0;
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool bNegative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        bNegative = text[i++] == u'-';
    long long value = 0;
    // Stopping once the value reaches the limit keeps a long run of digits from overflowing before
    // the clamp.
    while (i < n && text[i] >= u'0' && text[i] <= u'9' && value < 0x7FFFFFFF)
        value = value * 10 + (text[i++] - u'0');
    if (value > 0x7FFFFFFF)
        value = 0x7FFFFFFF;
    return static_cast<int>(bNegative ? -value : value);
}

bool Accumulator::Add(int& nStored, bool bExists, int nFlag, int v, bool bResult) {
    const int nValue = bResult ? v : (nFlag == -1 ? v : nFlag);
    if (!bExists) {
        nStored = nValue;
        return true;
    }
    // The first quantity stays as stored; the caller learns of the second only from the false.
    if (nFlag == -1 && !bResult)
        return false;
    nStored |= nValue;
    return true;
}

} // namespace visitcount
