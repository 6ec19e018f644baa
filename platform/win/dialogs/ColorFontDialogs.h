#pragma once
// The colour and font pickers. Each runs as a modal loop over its owner (disabled meanwhile): a small
// dialog of the layer with edits for the red, green and blue parts (the colour picker), or for the
// face name and size with style check boxes and, with CF_EFFECTS, underline, strike-out and the text
// colour (the font picker), and OK/Cancel. A value out of range is reported in a message box and the
// picker stays open.
//
// In test mode the loop takes the next kModalColorPicker or kModalFontPicker script
// (platform/win/test/ModalScript.h); the responder is told the CC_* or CF_* flags and gets the
// caller's record in ModalContext::details (CHOOSECOLORW* or CHOOSEFONTW*, already holding the
// initial choice). It either sets the choice in the record (rgbResult; *lpLogFont and rgbColors) and
// returns IDOK, returns IDCANCEL, or acts on the dialog (ModalContext::hwnd).

#include "platform/win/Handles.h"
#include "platform/win/gdi/Font.h"

// Failures are told by CommDlgExtendedError (FileDialogs.h).
#include "platform/win/dialogs/FileDialogs.h"

constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_SHOWHELP = 0x00000008;
constexpr DWORD CC_ENABLEHOOK = 0x00000010;
constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// Win32's field order. Hooks and templates are not used by the layer's picker.
struct CHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;     // the initial colour in (with CC_RGBINIT, else black), the choice out
    COLORREF* lpCustColors; // 16 entries; kept as they are
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};
typedef CHOOSECOLORW CHOOSECOLOR;
typedef CHOOSECOLORW* LPCHOOSECOLORW;
typedef CHOOSECOLORW* LPCHOOSECOLOR;

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_ENABLEHOOK = 0x00000008;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_NOVECTORFONTS = 0x00000800;
constexpr DWORD CF_LIMITSIZE = 0x00002000;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;
constexpr DWORD CF_NOSCRIPTSEL = 0x00800000;

struct CHOOSEFONTW {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LPLOGFONTW lpLogFont; // the initial font in (with CF_INITTOLOGFONTSTRUCT), the choice out
    INT iPointSize;       // tenths of a point, out
    DWORD Flags;
    COLORREF rgbColors; // with CF_EFFECTS: the text colour in and out
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    HINSTANCE hInstance;
    LPWSTR lpszStyle;
    WORD nFontType;
    WORD ___MISSING_ALIGNMENT__;
    INT nSizeMin; // points, with CF_LIMITSIZE
    INT nSizeMax;
};
typedef CHOOSEFONTW CHOOSEFONT;
typedef CHOOSEFONTW* LPCHOOSEFONTW;
typedef CHOOSEFONTW* LPCHOOSEFONT;

// TRUE with the choice in the record; FALSE on cancel (CommDlgExtendedError 0) or failure
// (CDERR_STRUCTSIZE for a wrong lStructSize, CDERR_INITIALIZATION without a LOGFONT record).
BOOL ChooseColorW(LPCHOOSECOLORW lpcc);
BOOL ChooseFontW(LPCHOOSEFONTW lpcf);
inline BOOL ChooseColor(LPCHOOSECOLORW lpcc) {
    return ChooseColorW(lpcc);
}
inline BOOL ChooseFont(LPCHOOSEFONTW lpcf) {
    return ChooseFontW(lpcf);
}

namespace platform {

// Sets what CommDlgExtendedError answers (shared with the file pickers).
void SetCommDlgExtendedError(DWORD error);

// The pickers' controls, for scripts that act on the dialog.
inline constexpr int kPickerRedEdit = 706;
inline constexpr int kPickerGreenEdit = 707;
inline constexpr int kPickerBlueEdit = 708;
inline constexpr int kPickerSwatch = 709;
inline constexpr int kPickerFaceEdit = 1136;
inline constexpr int kPickerSizeEdit = 1138;
inline constexpr int kPickerBoldCheck = 1040;
inline constexpr int kPickerItalicCheck = 1041;
inline constexpr int kPickerUnderlineCheck = 1042;
inline constexpr int kPickerStrikeCheck = 1043;

namespace test {
// The script kinds of the two pickers (platform/win/test/ModalScript.h).
inline constexpr const char* kModalColorPicker = "ColorPicker";
inline constexpr const char* kModalFontPicker = "FontPicker";
} // namespace test

} // namespace platform
