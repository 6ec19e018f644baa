#pragma once
// An image of an image list: the list and the index in it.

#include "platform/win/WinApi.h"

class CImgDesc {
public:
    CImgDesc() = default;
    CImgDesc(HIMAGELIST hList, int nIndex) : m_hImageList(hList), m_nIndex(nIndex) {}

    // Drawable: a list and an index other than -1.
    bool IsUsable() const { return m_hImageList != nullptr && m_nIndex != -1; }

    HIMAGELIST m_hImageList = nullptr;
    int m_nIndex = 0;
};
