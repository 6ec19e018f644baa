#pragma once
// A control without a window that records what a dictionary hands it, and a manager with an
// in-memory word list built from (word, count) pairs.

#include "pelmarlib/config/CAutoCompleteControl.h"
#include "pelmarlib/config/CAutoCompleteManager.h"

#include <string>
#include <vector>

namespace actest {

inline std::string U8(const CString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Records the batch calls; ACCAddBegin answers as the mix-in does (FALSE for the check shown).
class RecordingControl : public CAutoCompleteControl {
public:
    struct Begin {
        CPoint pt;
        UINT nCheck;
    };
    std::vector<Begin> begins;
    std::vector<std::string> words;
    int nDone = 0;
    UINT nShown = 0xFFFFFFFFu;

    BOOL ACCAddBegin(CPoint pt, UINT nCheck) override {
        begins.push_back({pt, nCheck});
        if (nCheck == nShown)
            return FALSE;
        nShown = nCheck;
        words.clear();
        return TRUE;
    }
    void ACCAddWord(LPCWSTR pszWord) override { words.push_back(U8(pszWord)); }
    void ACCAddDone() override { ++nDone; }
    CWnd* ACCGetWnd() override { return nullptr; }
    void ACCOnUpdateAutoCompleteList() override {}
    void ACCOnCompleteWord(LPCWSTR) override {}
};

// Learns each word count times.
inline void Teach(CAutoCompleteManager& m, std::initializer_list<std::pair<const char16_t*, int>> words) {
    for (const auto& [word, count] : words)
        for (int i = 0; i < count; ++i)
            m.OnAddAutoCompleteWord(word);
}

// The keys in map order with their counts, as "key:count key:count".
inline std::string Dump(const CInMemoryAutoCompleteManager& m) {
    std::string out;
    for (auto* p = m.GetWords().GetFirst(); p != nullptr; p = m.GetWords().GetNext(p)) {
        if (!out.empty())
            out += ' ';
        out += U8(p->key) + ":" + std::to_string(p->value.nCount);
    }
    return out;
}

} // namespace actest
