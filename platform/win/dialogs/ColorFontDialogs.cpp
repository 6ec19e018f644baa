/*
 * Runs the two small pickers behind ChooseColorW and ChooseFontW. An entry point checks the
 * caller's record, puts the starting choice in place and hands a PickerData to RunPicker, which
 * builds the dialog's items, creates the window and runs it in an owned modal loop. PickerProc
 * keeps the swatch in step with the colour edits and on OK has TakeChoice copy the controls into
 * the caller's record. A scripted answer ends the run without TakeChoice, so the record must then
 * hold the choice already. When a run is not accepted, the entry points put back the values they
 * saved before it.
 */
#include "platform/win/dialogs/ColorFontDialogs.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/sys/LastError.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/MessageBox.h"
#include "platform/win/dialogs/FileDialogs.h"
#include "platform/win/test/ModalScript.h"

namespace {

constexpr DWORD kItem = WS_CHILD | WS_VISIBLE;
constexpr int kRedEdit = platform::kPickerRedEdit;
constexpr int kGreenEdit = platform::kPickerGreenEdit;
constexpr int kBlueEdit = platform::kPickerBlueEdit;
constexpr int kSwatch = platform::kPickerSwatch;
constexpr int kFaceEdit = platform::kPickerFaceEdit;
constexpr int kSizeEdit = platform::kPickerSizeEdit;
constexpr int kBoldCheck = platform::kPickerBoldCheck;
constexpr int kItalicCheck = platform::kPickerItalicCheck;
constexpr int kUnderlineCheck = platform::kPickerUnderlineCheck;
constexpr int kStrikeCheck = platform::kPickerStrikeCheck;

// Every primary language but English gets the Russian texts, so a German setting shows Russian
// too.
bool Russian() {
    return PRIMARYLANGID(platform::GetDefaultMessageLanguage()) != LANG_ENGLISH;
}
std::u16string Text(const char16_t* russian, const char16_t* english) {
    return Russian() ? russian : english;
}

// Lives on the stack of ChooseColorW or ChooseFontW for one run, and the window reaches it through
// DWLP_USER. `font` tells which record pointer is set: cf when true, cc when false; the other
// stays null and must not be followed.
struct PickerData {
    bool font = false;
    LPCHOOSECOLORW cc = nullptr;
    LPCHOOSEFONTW cf = nullptr;
    COLORREF colour = 0; // shown in the swatch
    // Made when the swatch is first painted and dropped when the colour changes. RunPicker deletes
    // the last one.
    HBRUSH swatch = nullptr;
    // Stops the modal loop and makes later OK or Cancel commands and scripted answers do nothing,
    // so the first ending wins.
    bool ended = false;
    bool accepted = false;
};

void ShowColour(HWND dlg, COLORREF c) {
    SetDlgItemInt(dlg, kRedEdit, GetRValue(c), FALSE);
    SetDlgItemInt(dlg, kGreenEdit, GetGValue(c), FALSE);
    SetDlgItemInt(dlg, kBlueEdit, GetBValue(c), FALSE);
}

// The colour in the three edits; false (with the offending edit focused) when one is not 0-255.
bool ReadColour(HWND dlg, COLORREF& c, bool report) {
    // `c` is written only after all three parts have passed, so a caller keeps its old value on
    // failure. PickerProc passes report as false while the user types, when a half-filled edit is
    // no error yet; TakeChoice passes true.
    int parts[3] = {};
    const int ids[3] = {kRedEdit, kGreenEdit, kBlueEdit};
    for (int i = 0; i < 3; ++i) {
        BOOL ok = FALSE;
        // An empty edit sets ok to FALSE, so it is refused rather than read as 0.
        const UINT v = GetDlgItemInt(dlg, ids[i], &ok, FALSE);
        if (!ok || v > 255) {
            if (report) {
                MessageBox(dlg, Text(u"Введите число от 0 до 255.", u"Enter a number from 0 to 255.").c_str(),
                           nullptr, MB_OK | MB_ICONWARNING);
                SetFocus(GetDlgItem(dlg, ids[i]));
            }
            return false;
        }
        parts[i] = static_cast<int>(v);
    }
    c = RGB(parts[0], parts[1], parts[2]);
    return true;
}

// At the layer's fixed 96 DPI, rounded to the nearest.
LONG PointsToHeight(int points) {
    // Adding half the divisor rounds: 10 points give (960 + 36) / 72 = 13 and 8 points give (768 +
    // 36) / 72 = 11. The result is negative because a LOGFONT takes a negative height as the
    // character height, without the internal leading.
    return -static_cast<LONG>((points * 96 + 36) / 72);
}
// The way back from PointsToHeight: -11 gives (792 + 48) / 96 = 8 and -13 gives (936 + 48) / 96 =
// 10. The sign is dropped, so a positive cell height is read as if it were a character height.
// Height 0 means the default size in a LOGFONT and shows as 8.
int HeightToPoints(LONG height) {
    const LONG h = height < 0 ? -height : height;
    return h == 0 ? 8 : static_cast<int>((h * 72 + 48) / 96);
}

// The digits and the minus sign are ASCII, so widening char by char gives correct UTF-16.
std::u16string Number(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// Takes the dialog's choice into the caller's record; false when a value is refused (reported).
bool TakeChoice(HWND dlg, PickerData& d) {
    // Every check comes before the first write to the caller's record, so a refused value leaves
    // the record as it was and PickerProc can keep the window open.
    COLORREF c = 0;
    if (!d.font) {
        if (!ReadColour(dlg, c, true))
            return false;
        d.cc->rgbResult = c;
        return true;
    }
    LPCHOOSEFONTW cf = d.cf;
    WCHAR face[LF_FACESIZE] = {};
    GetDlgItemText(dlg, kFaceEdit, face, LF_FACESIZE);
    std::u16string name = face;
    const size_t first = name.find_first_not_of(u' ');
    // Spaces are cut from both ends only: "  Arial " has its first letter at 2 and its last at 6,
    // which gives 5 characters. Text of nothing but spaces becomes empty and is refused below.
    name = first == std::u16string::npos ? std::u16string()
                                         : name.substr(first, name.find_last_not_of(u' ') - first + 1);
    if (name.empty()) {
        MessageBox(dlg, Text(u"Введите название шрифта.", u"Enter a font name.").c_str(), nullptr,
                   MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(dlg, kFaceEdit));
        return false;
    }
    BOOL ok = FALSE;
    const UINT points = GetDlgItemInt(dlg, kSizeEdit, &ok, FALSE);
    // The range used unless the caller sets its own with CF_LIMITSIZE. Both ends are allowed.
    int lo = 1, hi = 1638;
    if ((cf->Flags & CF_LIMITSIZE) != 0) {
        lo = cf->nSizeMin;
        hi = cf->nSizeMax;
    }
    if (!ok || static_cast<int>(points) < lo || static_cast<int>(points) > hi) {
        const std::u16string message =
            Text(u"Размер должен быть числом от ", u"The size must be a number from ") + Number(lo) +
            Text(u" до ", u" to ") + Number(hi) + u".";
        MessageBox(dlg, message.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        SetFocus(GetDlgItem(dlg, kSizeEdit));
        return false;
    }
    // The colour edits exist only with CF_EFFECTS. Reading them without it would always fail and
    // the dialog could never be accepted.
    if ((cf->Flags & CF_EFFECTS) != 0 && !ReadColour(dlg, c, true))
        return false;
    LOGFONTW& lf = *cf->lpLogFont;
    // With CF_INITTOLOGFONTSTRUCT the fields the dialog has no control for, such as the character
    // set, keep the caller's values. Otherwise the whole record is cleared first.
    const bool keep = (cf->Flags & CF_INITTOLOGFONTSTRUCT) != 0;
    if (!keep)
        std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = PointsToHeight(static_cast<int>(points));
    if (!keep)
        lf.lfWidth = 0;
    // The check box knows two weights only: a font that came in at 600 shows as bold and goes out
    // as 700, and one at 300 goes out as 400.
    lf.lfWeight = IsDlgButtonChecked(dlg, kBoldCheck) == BST_CHECKED ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = IsDlgButtonChecked(dlg, kItalicCheck) == BST_CHECKED ? 1 : 0;
    if ((cf->Flags & CF_EFFECTS) != 0) {
        lf.lfUnderline = IsDlgButtonChecked(dlg, kUnderlineCheck) == BST_CHECKED ? 1 : 0;
        lf.lfStrikeOut = IsDlgButtonChecked(dlg, kStrikeCheck) == BST_CHECKED ? 1 : 0;
        cf->rgbColors = c;
    }
    // u16string::copy adds no terminator, so the field is cleared first and at most LF_FACESIZE -
    // 1 characters are copied, which leaves a NUL at the end.
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    name.copy(lf.lfFaceName, LF_FACESIZE - 1);
    return true;
}

INT_PTR CALLBACK PickerProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer; messages can arrive before that, hence the null
    // checks below.
    auto* d = reinterpret_cast<PickerData*>(GetWindowLongPtr(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<PickerData*>(lParam);
        // Stored before the controls are filled, because filling an edit raises EN_CHANGE and
        // comes back into this procedure. While the other colour edits are still empty, ReadColour
        // fails quietly and the swatch colour stays.
        SetWindowLongPtr(dlg, DWLP_USER, lParam);
        if (!d->font) {
            ShowColour(dlg, d->colour);
            return TRUE;
        }
        const LOGFONTW& lf = *d->cf->lpLogFont;
        SetDlgItemText(dlg, kFaceEdit, lf.lfFaceName);
        SetDlgItemInt(dlg, kSizeEdit, static_cast<UINT>(HeightToPoints(lf.lfHeight)), FALSE);
        CheckDlgButton(dlg, kBoldCheck, lf.lfWeight >= FW_SEMIBOLD ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, kItalicCheck, lf.lfItalic != 0 ? BST_CHECKED : BST_UNCHECKED);
        if ((d->cf->Flags & CF_EFFECTS) != 0) {
            CheckDlgButton(dlg, kUnderlineCheck, lf.lfUnderline != 0 ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dlg, kStrikeCheck, lf.lfStrikeOut != 0 ? BST_CHECKED : BST_UNCHECKED);
            ShowColour(dlg, d->colour);
        }
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
        // The brush returned here paints the background of the empty static control, which is all
        // the swatch is. The other labels get the default colours.
        if (d != nullptr && reinterpret_cast<HWND>(lParam) == GetDlgItem(dlg, kSwatch)) {
            if (d->swatch == nullptr)
                d->swatch = CreateSolidBrush(d->colour);
            return reinterpret_cast<INT_PTR>(d->swatch);
        }
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (d == nullptr)
            return FALSE;
        if ((id == kRedEdit || id == kGreenEdit || id == kBlueEdit) && HIWORD(wParam) == EN_CHANGE) {
            COLORREF c = 0;
            // An edit that is empty or above 255 for the moment leaves the last valid colour in
            // the swatch.
            if (ReadColour(dlg, c, false) && c != d->colour) {
                d->colour = c;
                // The old brush has the old colour. Dropping it makes the next WM_CTLCOLORSTATIC
                // create a new one, and the invalidation below brings that paint about.
                if (d->swatch != nullptr) {
                    DeleteObject(d->swatch);
                    d->swatch = nullptr;
                }
                InvalidateRect(GetDlgItem(dlg, kSwatch), nullptr, TRUE);
            }
            return TRUE;
        }
        if (d->ended || (id != IDOK && id != IDCANCEL))
            return FALSE;
        if (id == IDOK && !TakeChoice(dlg, *d))
            return TRUE; // the picker stays
        d->ended = true;
        d->accepted = id == IDOK;
        EndDialog(dlg, id);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The red, green and blue rows at y, then the swatch to their right.
void AddColourItems(std::vector<DLGITEMTEMPLATE>& items, short y) {
    // With y = 7 the edits stand at 7, 23 and 39, and their labels 2 units lower to line up with
    // the text. The swatch is 2 * 16 + 12 = 44 high, so it ends at 51, level with the bottom of
    // the third edit.
    const short step = 16;
    static const char16_t* const kRussian[3] = {u"Красный:", u"Зелёный:", u"Синий:"};
    static const char16_t* const kEnglish[3] = {u"Red:", u"Green:", u"Blue:"};
    const int ids[3] = {kRedEdit, kGreenEdit, kBlueEdit};
    for (int i = 0; i < 3; ++i) {
        items.push_back({u"STATIC", Russian() ? kRussian[i] : kEnglish[i], static_cast<WORD>(-1),
                         SS_LEFT | kItem, 0, 7, static_cast<short>(y + 2 + i * step), 40, 8});
        items.push_back({u"EDIT", u"", static_cast<WORD>(ids[i]), WS_BORDER | WS_TABSTOP | ES_NUMBER | kItem,
                         0, 50, static_cast<short>(y + i * step), 30, 12});
    }
    items.push_back({u"STATIC", u"", static_cast<WORD>(kSwatch), SS_LEFT | WS_BORDER | kItem, 0, 90, y, 60,
                     static_cast<short>(2 * step + 12)});
}

// One run of the picker; false on cancel or a failure to make it.
bool RunPicker(PickerData& d, HWND owner) {
    std::vector<DLGITEMTEMPLATE> items;
    std::u16string title;
    short cy = 0;
    const std::u16string ok = u"OK";
    const std::u16string cancel = Text(u"Отмена", u"Cancel");
    // The items are given pointers into these strings, so the strings must stay alive until the
    // dialog has been created.
    const std::u16string labels[8] = {Text(u"Шрифт:", u"Font:"),           Text(u"Размер:", u"Size:"),
                                      Text(u"Полужирный", u"Bold"),        Text(u"Курсив", u"Italic"),
                                      Text(u"Подчёркнутый", u"Underline"), Text(u"Зачёркнутый", u"Strikeout"),
                                      Text(u"Цвет:", u"Colour:")};
    short buttonsY = 0;
    // The buttons start 7 units below the last row: the colour block ends at 7 + 44 = 51 and so
    // does the plain font dialog's style row at 41 + 10, which gives 58. With effects the colour
    // block starts at 82 and ends at 126, which gives 133.
    if (!d.font) {
        title = Text(u"Цвет", u"Color");
        AddColourItems(items, 7);
        buttonsY = 58;
    } else {
        title = Text(u"Шрифт", u"Font");
        items.push_back(
            {u"STATIC", labels[0].c_str(), static_cast<WORD>(-1), SS_LEFT | kItem, 0, 7, 9, 40, 8});
        items.push_back(
            {u"EDIT", u"", kFaceEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | kItem, 0, 50, 7, 100, 12});
        items.push_back(
            {u"STATIC", labels[1].c_str(), static_cast<WORD>(-1), SS_LEFT | kItem, 0, 7, 25, 40, 8});
        items.push_back(
            {u"EDIT", u"", kSizeEdit, WS_BORDER | WS_TABSTOP | ES_NUMBER | kItem, 0, 50, 23, 30, 12});
        items.push_back({u"BUTTON", labels[2].c_str(), kBoldCheck, BS_AUTOCHECKBOX | WS_TABSTOP | kItem, 0, 7,
                         41, 70, 10});
        items.push_back({u"BUTTON", labels[3].c_str(), kItalicCheck, BS_AUTOCHECKBOX | WS_TABSTOP | kItem, 0,
                         80, 41, 70, 10});
        buttonsY = 58;
        if ((d.cf->Flags & CF_EFFECTS) != 0) {
            items.push_back({u"BUTTON", labels[4].c_str(), kUnderlineCheck,
                             BS_AUTOCHECKBOX | WS_TABSTOP | kItem, 0, 7, 55, 70, 10});
            items.push_back({u"BUTTON", labels[5].c_str(), kStrikeCheck, BS_AUTOCHECKBOX | WS_TABSTOP | kItem,
                             0, 80, 55, 70, 10});
            items.push_back(
                {u"STATIC", labels[6].c_str(), static_cast<WORD>(-1), SS_LEFT | kItem, 0, 7, 71, 60, 8});
            AddColourItems(items, 82);
            buttonsY = 133;
        }
    }
    items.push_back({u"BUTTON", ok.c_str(), IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | kItem, 0, 46,
                     buttonsY, 50, 14});
    items.push_back(
        {u"BUTTON", cancel.c_str(), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | kItem, 0, 100, buttonsY, 50, 14});
    // The button height of 14 and a margin of 7: the dialog is 79 high with the buttons at 58, and
    // 154 with them at 133.
    cy = static_cast<short>(buttonsY + 21);
    const DLGTEMPLATE tmpl{.style =
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER,
                           .exStyle = WS_EX_DLGMODALFRAME,
                           .x = 0,
                           .y = 0,
                           .cx = 157,
                           .cy = cy,
                           .caption = title.c_str(),
                           .fontName = u"MS Shell Dlg",
                           .pointSize = 8,
                           .items = items.data(),
                           .itemCount = static_cast<UINT>(items.size())};
    // Read before the dialog exists, since creating it may move the focus.
    HWND focusBefore = GetFocus();
    HWND dlg = CreateDialogIndirectParam(nullptr, &tmpl, owner, &PickerProc, reinterpret_cast<LPARAM>(&d));
    if (dlg == nullptr)
        return false;
    platform::ModalLoop loop;
    loop.kind = d.font ? platform::test::kModalFontPicker : platform::test::kModalColorPicker;
    loop.keepRunning = [&] { return !d.ended && IsWindow(dlg); };
    loop.scriptText = title.c_str();
    loop.scriptFlags = d.font ? d.cf->Flags : d.cc->Flags;
    loop.scriptDetails = d.font ? static_cast<void*>(d.cf) : static_cast<void*>(d.cc);
    // The responder may have ended the dialog itself by pressing its buttons; that result stands
    // and the answer is ignored. Otherwise IDOK accepts whatever the responder left in the record,
    // without the checks of TakeChoice.
    loop.onScripted = [&](INT_PTR answer) {
        if (!d.ended) {
            d.ended = true;
            d.accepted = answer == IDOK;
        }
    };
    const HWND first = GetDlgItem(dlg, d.font ? kFaceEdit : kRedEdit);
    const bool accepted =
        platform::RunOwnedDialog(dlg, owner, focusBefore, first, loop) == platform::ModalLoopEnd::Ended &&
        d.accepted;
    // Deleted only after the run, as the window paints with this brush while it is up.
    if (d.swatch != nullptr)
        DeleteObject(d.swatch);
    return accepted;
}

} // namespace

BOOL ChooseColorW(LPCHOOSECOLORW lpcc) {
    platform::SetCommDlgExtendedError(0);
    if (lpcc == nullptr || lpcc->lStructSize != sizeof(CHOOSECOLORW)) {
        platform::SetCommDlgExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if ((lpcc->Flags & CC_RGBINIT) == 0)
        lpcc->rgbResult = RGB(0, 0, 0);
    const COLORREF before = lpcc->rgbResult;
    PickerData d;
    d.cc = lpcc;
    // ReadColour builds colours with a zero top byte. Masking the start the same way keeps the
    // comparison in PickerProc from seeing a change where there is none.
    d.colour = before & 0x00FFFFFF;
    if (!RunPicker(d, lpcc->hwndOwner)) {
        lpcc->rgbResult = before; // a script may have written before cancelling
        return FALSE;
    }
    // A scripted responder writes rgbResult directly and may leave bits in the top byte.
    lpcc->rgbResult &= 0x00FFFFFF;
    return TRUE;
}

BOOL ChooseFontW(LPCHOOSEFONTW lpcf) {
    platform::SetCommDlgExtendedError(0);
    if (lpcf == nullptr || lpcf->lStructSize != sizeof(CHOOSEFONTW)) {
        platform::SetCommDlgExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (lpcf->lpLogFont == nullptr) {
        platform::SetCommDlgExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    // Saved before the defaults below overwrite the record, so that a cancel gives the caller back
    // exactly what it passed in.
    const LOGFONTW before = *lpcf->lpLogFont;
    const COLORREF colourBefore = lpcf->rgbColors;
    // Without CF_INITTOLOGFONTSTRUCT the caller's record may hold anything, so the dialog starts
    // from a regular 8 point font, height -11.
    if ((lpcf->Flags & CF_INITTOLOGFONTSTRUCT) == 0) {
        std::memset(lpcf->lpLogFont, 0, sizeof(LOGFONTW));
        std::u16string(u"MS Shell Dlg").copy(lpcf->lpLogFont->lfFaceName, LF_FACESIZE - 1);
        lpcf->lpLogFont->lfHeight = PointsToHeight(8);
        lpcf->lpLogFont->lfWeight = FW_NORMAL;
    }
    PickerData d;
    d.font = true;
    d.cf = lpcf;
    d.colour = lpcf->rgbColors & 0x00FFFFFF;
    if (!RunPicker(d, lpcf->hwndOwner)) {
        *lpcf->lpLogFont = before;
        lpcf->rgbColors = colourBefore;
        return FALSE;
    }
    // Worked out from the final height rather than from the size edit, so it also fits a choice
    // that a script wrote: height -13 gives 10 points and 100 here.
    lpcf->iPointSize = HeightToPoints(lpcf->lpLogFont->lfHeight) * 10;
    // A script may have filled the whole field; the name must end inside it.
    lpcf->lpLogFont->lfFaceName[LF_FACESIZE - 1] = 0;
    return TRUE;
}
