#pragma once
// The imaging component's image: a picture decoded from bytes (JPEG, PNG, GIF, BMP) through the
// layer's image readers, kept as 32-bit pixels.

#include <memory>

#include "platform/base/Types.h"
#include "platform/win/Handles.h"

// The component's format numbers.
enum imageTypes {
    CXIMAGE_FORMAT_UNKNOWN = -1, // the reader recognises the format
    CXIMAGE_FORMAT_JPG = 0,
    CXIMAGE_FORMAT_PNG = 1,
    CXIMAGE_FORMAT_GIF = 2,
    CXIMAGE_FORMAT_BMP = 3,
};

class CxImageA {
public:
    CxImageA();
    ~CxImageA();
    CxImageA(const CxImageA&) = delete;
    CxImageA& operator=(const CxImageA&) = delete;

    // Replaces the picture with the decoded bytes; any type outside the table lets the reader
    // recognise the format. False (and no picture) when the bytes do not decode.
    bool Decode(const BYTE* pData, DWORD nSize, int nType);
    bool IsValid() const;
    DWORD GetWidth() const;
    DWORD GetHeight() const;
    // The pixel's colour; 0 outside the picture.
    COLORREF GetPixelColor(int x, int y) const;
    // Draws the whole picture stretched over the rectangle (in the DC's stretch mode), blended
    // where the picture is transparent; false without a picture or a DC.
    bool Draw(HDC hDC, const RECT& rc) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};
