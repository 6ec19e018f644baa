#pragma once
// Checks of a form's layout as the screen shows it: an edit high enough for its font's line, no
// control lying over another, and the whole window as a person sees it (ExpectDrawnWindowSound).

#include "platform/afx/AfxGdi.h"
#include "platform/afx/CWnd.h"
#include "platform/win/WinApi.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The edit sets its line one pixel below the top of its client area; a lower client area cuts
// the descenders of the text.
inline ::testing::AssertionResult HoldsItsFontsLine(CWnd* pEdit) {
    CRect client;
    pEdit->GetClientRect(&client);
    CClientDC dc(pEdit);
    CFont* old = dc.SelectObject(pEdit->GetFont());
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc.m_hDC, &tm);
    dc.SelectObject(old);
    if (client.Height() >= 1 + tm.tmHeight)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "client area " << client.Height() << " high, the line " << 1 + tm.tmHeight;
}

// The ids of each pair of visible children of the window whose rectangles overlap.
inline std::vector<std::pair<int, int>> OverlappingControls(CWnd* pParent) {
    std::vector<HWND> shown;
    for (HWND h = ::GetWindow(pParent->m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::IsWindowVisible(h))
            shown.push_back(h);
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            CRect a, b, both;
            ::GetWindowRect(shown[i], &a);
            ::GetWindowRect(shown[j], &b);
            if (both.IntersectRect(&a, &b))
                out.emplace_back(::GetDlgCtrlID(shown[i]), ::GetDlgCtrlID(shown[j]));
        }
    return out;
}

// What a person would find wrong in the window as drawn: controls out of their parent or over a
// sibling, captions cut or broken inside a word, list columns that cut every text, parts of a
// window left unpainted and texts never filled in. The window is painted afresh to see it.
std::vector<std::string> DrawnWindowFaults(HWND top);

inline ::testing::AssertionResult DrawnWindowSound(HWND top) {
    const std::vector<std::string> faults = DrawnWindowFaults(top);
    if (faults.empty())
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult out = ::testing::AssertionFailure();
    for (const std::string& f : faults)
        out << "\n  " << f;
    return out;
}

inline ::testing::AssertionResult DrawnWindowSound(CWnd* pTop) {
    return DrawnWindowSound(pTop->m_hWnd);
}

// Every picture test asserts this over the window it pictures.
#define ExpectDrawnWindowSound(window) EXPECT_TRUE(::testsupport::DrawnWindowSound(window))

} // namespace testsupport
