/*
 * Moves values between a form's controls and the fields of its record, in the direction that the
 * CDataExchange gives: loading fills controls, saving checks their content and writes it to the
 * record. The DX overloads read or fill one kind of control each; most hand the text to DXX, which
 * converts and validates it by the flags, while controls that serialise their own state take a
 * separate path to the same record. A refused value gets a tip at its control and ends the
 * exchange through CDataExchange::Fail. The binder owns the handle kept in m_pLast, so a handle
 * must not be stored beyond the chain it starts. An option group is opened, fed button by button
 * and closed with End, which stores its value and deletes the group.
 */
#include "pelmarlib/forms/CDXX.h"

#include <algorithm>
#include <cwchar>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/controls/CDateTimeCtrlEx.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxControl.h"
#include "pelmarlib/controls/CxStatic.h"
#include "pelmarlib/core/CStringReformater.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/InternalErrorLog.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/forms/CSubclassWnd.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/base/crt/WideNumber.h"
#include "pelmarlib/forms/DXForm.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/controls/CRichEditCtrl.h"
#include "platform/win/controls/ControlStyles.h"

namespace {

// Without an application object the built-in text is returned as it is, so messages keep working.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// An object can still hold a handle whose window has been destroyed, so the handle is checked with
// the system and not just for null.
bool HasWindow(const CWnd* pWnd) {
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

// A control without a window counts as enabled and visible: nothing keeps the user from it.
bool EnabledAndVisible(CWnd* pWnd) {
    if (!HasWindow(pWnd)) {
        return true;
    }
    // Reads the control's own WS_VISIBLE bit. IsWindowVisible would also answer no while a parent
    // is hidden, and then the required fields on a form that is not shown yet would count as out
    // of the user's reach.
    return ::IsWindowEnabled(pWnd->m_hWnd) && (::GetWindowLong(pWnd->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// A control without a window gives 0, and that is the id a preprocessor then receives.
UINT ControlID(CWnd* pWnd) {
    return HasWindow(pWnd) ? static_cast<UINT>(::GetDlgCtrlID(pWnd->m_hWnd)) : 0;
}

CString ClassOf(HWND hWnd) {
    // Class names longer than 63 characters are cut. The results are compared with short names
    // such as "Static" and "Button", so the cut does not matter to them.
    char16_t name[64] = {};
    ::GetClassName(hWnd, name, 63);
    return CString(name);
}

DWORD StyleOf(HWND hWnd) {
    return static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE));
}

bool IsTextStatic(HWND hWnd) {
    if (ClassOf(hWnd).CompareNoCase(u"Static") != 0)
        return false;
    // The library's statics draw their text themselves.
    const DWORD type = StyleOf(hWnd) & SS_TYPEMASK;
    // The types up to SS_RIGHT are the left, centred and right aligned texts. Icons, frames and
    // filled rectangles fall outside the list, so a picture or a dividing line is not taken for a
    // caption.
    return type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP || type == SS_OWNERDRAW;
}

// The button type is a number in the low style bits, not a set of flags, so it is masked out and
// compared as a whole.
bool IsGroupBox(HWND hWnd) {
    return ClassOf(hWnd).CompareNoCase(u"Button") == 0 && (StyleOf(hWnd) & BS_TYPEMASK) == BS_GROUPBOX;
}

// A label's text as the user reads it: without the mnemonic mark, surrounding blanks and a trailing
// colon.
CString LabelText(HWND hWnd) {
    const int nLength = ::GetWindowTextLength(hWnd);
    CString text;
    if (nLength > 0) {
        std::u16string buffer(static_cast<size_t>(nLength) + 1, u'\0');
        ::GetWindowText(hWnd, buffer.data(), nLength + 1);
        text = CString(buffer.c_str());
    }
    // Doubled ampersands stand for a real one. They are parked as \x1 while the single marks are
    // removed and put back afterwards: "&A && B:" passes through "A \x1 B:" and ends as "A & B".
    text.Replace(u"&&", u"\x1");
    text.Remove(u'&');
    text.Replace(u"\x1", u"&");
    text.Trim();
    while (!text.IsEmpty() && text[text.GetLength() - 1] == u':')
        text.Delete(text.GetLength() - 1);
    // The second trim is for a blank in front of the colon: "Name :" loses the colon, then the
    // blank.
    text.Trim();
    return text;
}

// The group box whose rectangle holds the control, or null.
HWND EnclosingGroupBox(HWND hControl, const RECT& control) {
    const HWND hParent = ::GetParent(hControl);
    // Looks at the control's siblings in window order and takes the first box that fits, so with
    // nested boxes the order of the windows decides, not the size of the boxes.
    for (HWND h = hParent != nullptr ? ::GetWindow(hParent, GW_CHILD) : nullptr; h != nullptr;
         h = ::GetWindow(h, GW_HWNDNEXT)) {
        RECT box{};
        // Touching edges count as inside. A box without text is passed over because it could not
        // serve as a caption.
        if (h != hControl && IsGroupBox(h) && ::GetWindowRect(h, &box) && control.left >= box.left &&
            control.right <= box.right && control.top >= box.top && control.bottom <= box.bottom &&
            !LabelText(h).IsEmpty()) {
            return h;
        }
    }
    return nullptr;
}

// The nearest text on the control's left on its row, or just above it; null when none.
HWND NearestText(HWND hControl, const RECT& control) {
    // In pixels: a text that ends higher than this above the control is taken to belong to
    // something else.
    constexpr LONG kAbove = 24;
    const HWND hParent = ::GetParent(hControl);
    HWND hNearest = nullptr;
    LONG nNearest = 0;
    for (HWND h = hParent != nullptr ? ::GetWindow(hParent, GW_CHILD) : nullptr; h != nullptr;
         h = ::GetWindow(h, GW_HWNDNEXT)) {
        RECT r{};
        if (h == hControl || !IsTextStatic(h) || !::IsWindowVisible(h) || !::GetWindowRect(h, &r)) {
            continue;
        }
        // -1 marks a text that is neither on the control's row nor just above it.
        LONG nDistance = -1;
        if (r.right <= control.left + 2 && r.bottom > control.top && r.top < control.bottom) {
            nDistance = control.left - r.right;
        } else if (r.bottom <= control.top + 2 && control.top - r.bottom <= kAbove &&
                   r.right > control.left && r.left < control.right) {
            nDistance = control.top - r.bottom;
        }
        // Distances to the left and upwards compete on one scale: a text 10 pixels to the left
        // loses to one 6 pixels above. Of equally near texts the first in window order stays.
        if (nDistance >= 0 && (hNearest == nullptr || nDistance < nNearest) && !LabelText(h).IsEmpty()) {
            hNearest = h;
            nNearest = nDistance;
        }
    }
    return hNearest;
}

// The caption the user sees at a control: the static text or group box just before it in the
// dialog's order; else, for a button of a group, the group box around it; else the nearest text
// on its left or just above it; else a group box around it; else a check box's own text.
CString ControlLabel(CWnd* pControl) {
    if (!HasWindow(pControl)) {
        return CString();
    }
    const HWND hControl = pControl->m_hWnd;
    // Walks back through the siblings. Statics and boxes without text are skipped, and the first
    // control of another kind ends the search, since a label before it belongs to that control.
    for (HWND h = ::GetWindow(hControl, GW_HWNDPREV); h != nullptr; h = ::GetWindow(h, GW_HWNDPREV)) {
        if (!IsTextStatic(h) && !IsGroupBox(h)) {
            break; // another control's, not this one's
        }
        const CString text = LabelText(h);
        if (!text.IsEmpty()) {
            return text;
        }
    }
    RECT control{};
    ::GetWindowRect(hControl, &control);
    const bool bButton = ClassOf(hControl).CompareNoCase(u"Button") == 0;
    const HWND hBox = EnclosingGroupBox(hControl, control);
    // The own text of a button in a group names one choice, while the box around it names the
    // field, so the box is preferred before nearby texts are looked at.
    if (bButton && hBox != nullptr) {
        return LabelText(hBox);
    }
    if (const HWND hText = NearestText(hControl, control)) {
        return LabelText(hText);
    }
    if (hBox != nullptr) {
        return LabelText(hBox);
    }
    // These bits mean a button type only for the Button class, which is why the test below asks
    // bButton as well.
    const DWORD type = StyleOf(hControl) & BS_TYPEMASK;
    if (bButton && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX)) {
        return LabelText(hControl);
    }
    return CString();
}

// The field as messages name it: the binding's caption, else the label the user sees at the
// control; never the column, which means nothing to the user.
CString CaptionOf(CWnd* pControl, LPCWSTR pszCaption) {
    if (pszCaption != nullptr && *pszCaption != 0) {
        return CString(pszCaption);
    }
    return ControlLabel(pControl);
}

// Gives the column name used to address the record; without a field the name is empty.
CString FieldName(const CxField* pField) {
    return pField != nullptr ? pField->GetUpdateSQLFieldName() : CString();
}

// An empty caption counts as not given. The result points into the caller's or the field's text,
// so it must not be kept longer than either.
LPCWSTR FieldCaption(const CxField* pField, LPCWSTR pszCaption) {
    if (pszCaption != nullptr && *pszCaption != 0) {
        return pszCaption;
    }
    return pField != nullptr ? pField->GetDescription() : nullptr;
}

LPCWSTR FieldTip(const CxField* pField, LPCWSTR pszTip) {
    // Unlike a caption, an empty tip counts as given: AddTip ignores it, so passing an empty
    // string suppresses the field's own tip.
    if (pszTip != nullptr) {
        return pszTip;
    }
    return pField != nullptr ? pField->GetToolTip() : nullptr;
}

// A "{name}" message with the caption put in.
CString NamedMessage(LPCWSTR pszText, LPCWSTR pszKey, const CString& sCaption) {
    // The name is put in after the translation, so a translated text has to keep the "{name}"
    // mark.
    CxString text(Tr(pszText, pszKey));
    text.ReplaceEx(u"{name}", sCaption.GetString());
    return CString(text.GetString());
}

CString FormatLong(LONG nValue) {
    CString text;
    text.Format(u"%d", nValue);
    return text;
}

// Filling a control must not mark the form modified.
class CModifyLock {
public:
    // Takes the co-window of the control being filled; with null the lock does nothing. The
    // destructor ends the lock, so it is also released when an exception leaves the block.
    explicit CModifyLock(CCoWnd* pCoWnd) : m_pCoWnd(pCoWnd) {
        if (m_pCoWnd != nullptr) {
            m_pCoWnd->DisableModify();
        }
    }
    ~CModifyLock() {
        if (m_pCoWnd != nullptr) {
            m_pCoWnd->EnableModify();
        }
    }
    CModifyLock(const CModifyLock&) = delete;
    CModifyLock& operator=(const CModifyLock&) = delete;

private:
    // Not owned; the co-window has to outlive the lock.
    CCoWnd* m_pCoWnd;
};

// The text as a date of the user's locale, or an invalid date.
CxOleDateTime ParseDate(const CString& sText, bool bTodayForEmpty) {
    CString trimmed(sText);
    trimmed.Trim();
    CxOleDateTime date;
    if (!trimmed.IsEmpty() && date.ParseDateTime(trimmed.GetString(), 0, LANG_USER_DEFAULT) &&
        date.GetStatus() == COleDateTime::valid) {
        return date;
    }
    // Text that could not be read as a date gives today as well, not just an empty one. The time
    // part is zero.
    if (bTodayForEmpty) {
        SYSTEMTIME now{};
        ::GetLocalTime(&now);
        return CxOleDateTime(now.wYear, now.wMonth, now.wDay, 0, 0, 0);
    }
    // For an empty text the parser is not run, and a default COleDateTime counts as valid with 30
    // December 1899, so the status has to be set by hand.
    date.SetStatus(COleDateTime::invalid);
    return date;
}

} // namespace

// ---- handles

CDXXExt::CDXXExt(CDXX* pDXX, CCoWnd* pCoWnd, DWORD dwFlags, CWnd* pWnd)
    : m_pDXX(pDXX), m_pCoWnd(pCoWnd), m_dwFlags(dwFlags),
      m_pWnd(pWnd != nullptr ? pWnd : (pCoWnd != nullptr ? pCoWnd->GetWnd() : nullptr)) {}

CDXXExt* CDXXExt::SetHelpID(LPCWSTR pszKey) {
    if (m_pCoWnd != nullptr) {
        m_pCoWnd->SetHelpID(pszKey);
    }
    return this;
}

// Ticks the given check box when the exchange just done found a value. It relies on the result of
// the last exchange, so it has to be chained directly to that DX call. An empty value leaves the
// box as it was.
CDXXExt* CDXXExt::CheckNotEmpty(UINT nCheckBoxID) {
    if (m_pDXX->IsLoad() && !m_pDXX->IsLastExchangeEmpty()) {
        if (CWnd* pForm = m_pDXX->GetWnd(); HasWindow(pForm)) {
            if (HWND hBox = ::GetDlgItem(pForm->m_hWnd, static_cast<int>(nCheckBoxID))) {
                ::SendMessage(hBox, BM_SETCHECK, BST_CHECKED, 0);
            }
        }
    }
    return this;
}

CDXXExt* CDXXExt::SetCoWndName(LPCWSTR pszName) {
    if (m_pDXX->IsLoad() && m_pCoWnd != nullptr) {
        m_pCoWnd->SetCoWndName(pszName);
    }
    return this;
}

CDXXExt* CDXXExt::SetWindowTextW(LPCWSTR pszText) {
    if (m_pDXX->IsLoad() && HasWindow(m_pWnd)) {
        m_pWnd->SetWindowText(pszText != nullptr ? pszText : u"");
    }
    return this;
}

// A null font is passed on as a null handle, with which WM_SETFONT makes a control draw in the
// system font.
CDXXExt* CDXXExt::SetFont(CFont* pFont) {
    if (m_pDXX->IsLoad() && HasWindow(m_pWnd)) {
        m_pWnd->SendMessage(
            WM_SETFONT, reinterpret_cast<WPARAM>(pFont != nullptr ? pFont->GetSafeHandle() : nullptr), TRUE);
    }
    return this;
}

// The cast to the exact class comes before the conversion to void*, because with several bases the
// address of a part can differ from that of the object. The caller must cast the result back to
// the class the id stands for.
void* CDXXExt::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idDXXExt) {
        return static_cast<CDXXExt*>(this);
    }
    return CBaseClass::GetBaseClass(nID, pszName);
}

CDXXEdit::CDXXEdit(CDXX* pDXX, CFlatEdit* pEdit, DWORD dwFlags)
    : CDXXExt(pDXX, static_cast<CCoWnd*>(pEdit), dwFlags, pEdit), m_pEdit(pEdit) {}

CDXXEdit* CDXXEdit::SetACC(LPCWSTR pszDictionary) {
    // With a null dictionary or no application object the edit keeps the manager it has. Otherwise
    // the dictionary is loaded first and the manager allocated for the same name.
    if (g_pThisAPP == nullptr || m_pEdit == nullptr || pszDictionary == nullptr) {
        return this;
    }
    g_pThisAPP->LoadAccDic(pszDictionary, Tr(u"Без описания", u"CDXXEdit::SetACC"));
    m_pEdit->ACCSetAutoCompleteManager(g_pThisAPP->AllocateACC(pszDictionary, nullptr, nullptr));
    return this;
}

void* CDXXEdit::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idDXXEdit) {
        return static_cast<CDXXEdit*>(this);
    }
    return CDXXExt::GetBaseClass(nID, pszName);
}

CDXXButton::CDXXButton(CDXX* pDXX, CxButton* pButton, DWORD dwFlags)
    : CDXXExt(pDXX, static_cast<CCoWnd*>(pButton), dwFlags, pButton), m_pButton(pButton) {}

void* CDXXButton::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idDXXButton) {
        return static_cast<CDXXButton*>(this);
    }
    return CDXXExt::GetBaseClass(nID, pszName);
}

// ---- the binder

CDXX::CDXX(CDataExchange* pDX, CDXForm* pForm, BOOL bSubForm, CDXForm* pMainForm)
    : m_pDX(pDX), m_pForm(pForm) {
    // A subform exchanges with the main form's record. It counts as one only when the main form is
    // given; with the flag alone it is treated as an ordinary form.
    const bool bSub = bSubForm && pMainForm != nullptr;
    if (bSub && pForm != nullptr) {
        pForm->SetDXRecord(pMainForm);
    }
    // On a save the record's keeper is cleared by the main form's binder and not again for a
    // subform, since both write to the same record. Loading leaves it alone.
    if (pDX->m_bSaveAndValidate && !bSub && pForm != nullptr && pForm->GetDXRecord() != nullptr) {
        pForm->GetDXRecord()->ClearKeeper();
    }
}

CDXX::CDXX(CDataExchange* pDX, CDXForm* pForm, CDXRecord* pRecord)
    : m_pDX(pDX), m_pForm(pForm), m_pRecord(pRecord) {
    // Clears the keeper in both directions, unlike the other constructor. GetDXRecord gives the
    // record passed in, or the form's own when that is null.
    if (CDXRecord* pTarget = GetDXRecord()) {
        pTarget->ClearKeeper();
    }
}

CDXX::~CDXX() {
    // Frees the groups still open when a failure ended the exchange before their End. The loop
    // runs over a copy because each group's destructor removes the group from m_groups.
    for (CDXXRadioGroup* pGroup : std::vector<CDXXRadioGroup*>(m_groups)) {
        delete pGroup;
    }
    delete m_pLast;
}

BOOL CDXX::IsInsertMode() const {
    if (m_pForm == nullptr) {
        return FALSE;
    }
    // Asks for the stored mode, whereas IsStoreless asks for the edit mode. Adding and copying
    // both count as inserting.
    const EditActions action = m_pForm->GetDXStoredMode();
    return action == eaAddRecord || action == eaCopyRecord ? TRUE : FALSE;
}

// A record given to the constructor goes before the form's own.
CDXRecord* CDXX::GetDXRecord() const {
    if (m_pRecord != nullptr) {
        return m_pRecord;
    }
    return m_pForm != nullptr ? m_pForm->GetDXRecord() : nullptr;
}

CWnd* CDXX::GetWnd() const {
    CCoWndEx* pCo = m_pForm != nullptr ? m_pForm->GetDXCoWndEx() : nullptr;
    return pCo != nullptr ? pCo->GetWnd() : nullptr;
}

// The preprocessor is not owned and stays set for the following exchanges, unlike a reformater,
// which the next DXX uses up.
CDXX* CDXX::SetPreProcessor(CDXX_Preprocessor* pPreprocessor) {
    m_pPreprocessor = pPreprocessor;
    return this;
}

// Valid for the next DXX call alone, so it has to be set again before each binding that needs it.
CDXX* CDXX::PreSetReformater(CStringReformater* pReformater) {
    m_pReformater = pReformater;
    return this;
}

// True while saving a form opened for viewing or removal: DXX then skips its checks and writes
// nothing. On a load it is FALSE.
BOOL CDXX::IsStoreless() const {
    if (m_pForm == nullptr || !IsSave()) {
        return FALSE;
    }
    const EditActions action = m_pForm->GetDXEditMode();
    return action == eaRemoveRecord || action == eaViewRecord ? TRUE : FALSE;
}

// After this the handle returned by the earlier DX call is gone and must not be used.
void CDXX::DropLast() {
    delete m_pLast;
    m_pLast = nullptr;
}

// ---- fields

void CDXX::SetField(LPCWSTR pszName, LPCWSTR pszValue) {
    // Goes to the form's record, not to one given to the constructor. Without a form or a record
    // the call does nothing.
    CDXRecord* pRecord = m_pForm != nullptr ? m_pForm->GetDXRecord() : nullptr;
    if (pRecord == nullptr) {
        return;
    }
    // Null and empty differ: a null pointer sets the field to NULL, an empty string is stored as
    // text.
    if (pszValue == nullptr) {
        pRecord->SetFieldNull(pszName);
    } else {
        pRecord->SetFieldValue(pszName, pszValue);
    }
}

void CDXX::SetField(LPCWSTR pszName, LONG nValue) {
    SetField(pszName, FormatLong(nValue).GetString());
}

void CDXX::SetField(const CxField* pField, LONG nValue) {
    SetField(FieldName(pField).GetString(), nValue);
}

void CDXX::SetField(const CxField* pField, LPCWSTR pszValue) {
    SetField(FieldName(pField).GetString(), pszValue);
}

void CDXX::SetFieldNull(LPCWSTR pszName) {
    // The cast names the text overload, whose null branch does the work.
    SetField(pszName, static_cast<LPCWSTR>(nullptr));
}

void CDXX::SetFieldNull(const CxField* pField) {
    SetFieldNull(FieldName(pField).GetString());
}

CString CDXX::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault) {
    CDXRecord* pRecord = m_pForm != nullptr ? m_pForm->GetDXRecord() : nullptr;
    if (pRecord == nullptr) {
        return CString(pszDefault != nullptr ? pszDefault : u"");
    }
    return pRecord->SFieldValue(pszName, pszDefault, FALSE);
}

CString CDXX::SFieldValue(const CxField* pField, LPCWSTR pszDefault) {
    return SFieldValue(FieldName(pField).GetString(), pszDefault);
}

// Ties a form to one type of directory row. Saving writes the type into the field; loading
// compares it with the stored one and, when they differ, warns and makes the form read-only.
void CDXX::DirType(const CxField* pField, LONG nType) {
    CDXRecord* pRecord = m_pForm != nullptr ? m_pForm->GetDXRecord() : nullptr;
    if (pRecord == nullptr || pField == nullptr) {
        return;
    }
    const CString name = FieldName(pField);
    if (IsSave()) {
        pRecord->SetFieldValue(name.GetString(), nType);
        return;
    }
    // A row being added has no stored type to compare yet.
    if (m_pForm->GetDXEditMode() == eaAddRecord || pRecord->LFieldValue(name.GetString()) == nType)
        return;
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(
            Tr(u"Внимание! Редактируется справочник не того типа!", u"CDXX::DirType"));
    // A save would move the row into this form's directory: the row is only shown.
    if (auto* pView = static_cast<CxFormView*>(m_pForm->GetBaseClass(idCxFormView)))
        pView->SetReadOnly(TRUE);
}

// ---- failures

void CDXX::Fail(CWnd* pControl, LPCWSTR pszText) {
    // Without a control nothing is shown and the focus stays put; the exchange is still ended
    // below.
    if (pControl != nullptr) {
        SetCtrlFocus(pControl);
        if (pszText != nullptr) {
            // The text goes in as an argument of "%s", so a percent sign in it is not read as a
            // format.
            ShowErrorTip(pControl, u"%s", pszText, nullptr);
        }
    }
    // The focus stays where the balloon points.
    m_pDX->m_idLastControl = 0;
    // In MFC this throws a CUserException, which leaves the form's whole data exchange. Code
    // behind a failure call relies on not being reached.
    m_pDX->Fail();
}

void CDXX::ShowStoreErrorTip(CWnd* pControl, LPCWSTR pszName) {
    SetCtrlFocus(pControl);
    ShowErrorTip(pControl,
                 Tr(u"Не удалось записать значение поля <b>'%s'</b> в предварительный буфер данных",
                    u"CDXX::ShowStoreErrorTip"),
                 pszName, nullptr);
}

// ---- conversion and validation

void CDXX::KeepLoadedCode(LPCWSTR pszField, const CString& value) {
    // The code is kept on the form because a binder serves one direction: the save that needs the
    // code runs with another binder.
    if (m_pForm != nullptr && pszField != nullptr)
        m_pForm->KeepLoadedCode(pszField, value);
}

CString CDXX::LoadedCode(LPCWSTR pszField) const {
    return m_pForm != nullptr && pszField != nullptr ? m_pForm->GetLoadedCode(pszField) : CString();
}

// Loads the field into sValue, or checks sValue and stores it. FALSE means that a save was refused
// and the tip is already shown, so callers end the exchange without another message; a load always
// gives TRUE. The kind flags are tested in a fixed order and the first match wins: on a save real
// goes before integer and year, then reformatting, then plain text.
BOOL CDXX::DXX(CWnd* pControl, LPCWSTR pszField, CString& sValue, DWORD dwFlags, LPCWSTR pszCaption) {
    // Looked up only for a message.
    const auto sCaption = [pControl, pszCaption] { return CaptionOf(pControl, pszCaption); };
    CStringReformater* pReformater = m_pReformater;
    m_pReformater = nullptr; // for this exchange only
    // The form's hook runs in both directions, but its refusal ends the exchange on a save only.
    if (m_pForm != nullptr && !m_pForm->PreExchange(IsSave(), pszField, sValue) && IsSave()) {
        SetCtrlFocus(pControl);
        ShowErrorTip(pControl, Tr(u"Ошибка при подготовке поля <b>'%s'</b>", u"CDXX::DXX"),
                     sCaption().GetString(), nullptr);
        return FALSE;
    }
    CDXRecord* pRecord = GetDXRecord();

    if (IsLoad()) {
        sValue = pRecord != nullptr ? pRecord->SFieldValue(pszField, u"", FALSE) : CString();
        if (dwFlags & dxCodeSuffix) {
            // The whole value is kept before it is cut for display; CodeToStore needs it on a
            // save, when the control holds just the visible part.
            KeepLoadedCode(pszField, sValue);
            sValue = GetCodeBeforeBackquote(sValue);
        } else if (pReformater != nullptr) {
            CxString text(sValue.GetString());
            pReformater->ReformateString(text, REFPARAM_DISPLAY);
            sValue = text.GetString();
        } else if (dwFlags & dxInteger) {
            // An empty field shows as 0 here, and reading stops at the first character that is not
            // a digit: "12.7" shows as 12.
            sValue = FormatLong(wcstol(sValue.GetString(), nullptr, 10));
        } else if (dwFlags & dxReal) {
            sValue.Format(u"%.3f", ExtStrToD(sValue.GetString()));
        } else if (dwFlags & dxTwoDecimals) {
            sValue.Format(u"%.2f", ExtStrToD(sValue.GetString()));
        } else if (dwFlags & dxYear) {
            // A year of 0 stands for none and is shown as an empty control.
            const LONG nYear = wcstol(sValue.GetString(), nullptr, 10);
            sValue = nYear == 0 ? CString() : FormatLong(nYear);
        }
        return TRUE;
    }

    // With nothing to store into, the checks are skipped too and the save goes on.
    if (pRecord == nullptr) {
        return TRUE;
    }
    pRecord->CheckInit();
    // Leaves before the checks, so a form opened for viewing or removal can be closed even when a
    // required field is empty.
    if (IsStoreless()) {
        return TRUE;
    }
    CxString text(sValue.GetString());
    if (dwFlags & dxTrim) {
        text.Trim();
    }
    // dxUCFirst serves as the mask of the case flags and is itself the value with every bit of the
    // mask set, so the cases compare for equality. Testing single bits would confuse it with the
    // other two.
    switch (dwFlags & dxUCFirst) {
    case dxUpper:
        text.MakeUpper();
        break;
    case dxLower:
        text.MakeLower();
        break;
    case dxUCFirst:
        text.UCFirst(0);
        break;
    default:
        break;
    }
    const bool bRequired = (dwFlags & dxRequired) != 0;
    // With 0x80 a disabled or hidden control stays required.
    const bool bReachable = EnabledAndVisible(pControl) || (dwFlags & dxRequiredAlways) != 0;
    BOOL bStored = TRUE;

    if (dwFlags & dxReal) {
        TCHAR* pEnd = nullptr;
        const double dValue = ExtStrToD(text.GetString(), &pEnd);
        // Anything left behind the number refuses the text: for "12abc" pEnd stops at "a".
        if (pEnd != nullptr && *pEnd != 0) {
            SetCtrlFocus(pControl);
            ShowErrorTip(pControl, Tr(u"Поле <b>'%s'</b> может содержать только число.", u"CDXX::DXX"),
                         sCaption().GetString(), nullptr);
            return FALSE;
        }
        // Decides which number stands for nothing entered. Normally it is 0, so a required field
        // refuses 0; with dxMinusOneEmpty it is -1 and 0 becomes an ordinary value.
        const bool bEmpty = (dwFlags & dxMinusOneEmpty) ? dValue == -1.0 : dValue == 0.0;
        if (bRequired && bEmpty && bReachable) {
            ShowRequiredTip(pControl, sCaption().GetString());
            return FALSE;
        }
        if ((dwFlags & dxNotNegative) && dValue < 0) {
            SetCtrlFocus(pControl);
            ShowErrorTip(pControl, u"%s",
                         NamedMessage(u"Поле <b>'{name}'</b> нет может быть отрицательным.",
                                      u"msgFieldCantBeEmpty", sCaption())
                             .GetString(),
                         nullptr);
            return FALSE;
        }
        bStored = pRecord->SetFieldValue(pszField, dValue);
    } else if (dwFlags & (dxInteger | dxYear)) {
        TCHAR* pEnd = nullptr;
        // Empty text gives 0 and passes the test below, because pEnd then points at the
        // terminating zero. "12.5" stops at the point and is refused.
        LONG nValue = static_cast<LONG>(wcstol(text.GetString(), &pEnd, 10));
        if (pEnd != nullptr && *pEnd != 0) {
            SetCtrlFocus(pControl);
            ShowErrorTip(pControl, u"%s",
                         NamedMessage(u"Поле <b>'{name}'</b> может содержать только целое число.",
                                      u"msgFieldMustBeInteger2", sCaption())
                             .GetString(),
                         nullptr);
            return FALSE;
        }
        const bool bEmpty = (dwFlags & dxMinusOneEmpty) ? nValue == -1 : nValue == 0;
        if (bRequired && bEmpty) {
            ShowRequiredTip(pControl, sCaption().GetString());
            return FALSE;
        }
        if ((dwFlags & (dxNotNegative | dxYear)) && nValue < 0) {
            SetCtrlFocus(pControl);
            ShowErrorTip(pControl, u"%s",
                         NamedMessage(u"Поле <b>'{name}'</b> нет может быть отрицательным.",
                                      u"msgFieldCantBeNegative2", sCaption())
                             .GetString(),
                         nullptr);
            return FALSE;
        }
        // Short years are completed around 30: 45 becomes 1945, 7 becomes 2007 and a typed 0
        // becomes 2000. An empty text leaves the value at 0, which is stored unless the field is
        // required. From 100 on the year is taken as typed. The test against the current year
        // comes after this, so it sees 2029 for a typed 29.
        if ((dwFlags & dxYear) && nValue < 100) {
            if (nValue >= 30) {
                nValue += 1900;
            } else if (nValue >= 1) {
                nValue += 2000;
            } else if (!text.IsEmpty()) {
                nValue = 2000; // a typed zero
            } else if (bRequired) {
                ShowRequiredTip(pControl, sCaption().GetString());
                return FALSE;
            }
        }
        // The flat edit's own rule, so a year bound to any edit is refused alike.
        if ((dwFlags & dxYear) && (dwFlags & dxYearNotInFuture) &&
            nValue > COleDateTime::GetCurrentTime().GetYear()) {
            SetCtrlFocus(pControl);
            ShowErrorTip(pControl, u"%s", Tr(u"Год не может быть в будущем", u"msgYearCantBeInFuture"),
                         nullptr);
            return FALSE;
        }
        bStored = pRecord->SetFieldValue(pszField, nValue);
    } else if (dwFlags & dxReformat) {
        // A missing reformater is refused like a text it cannot convert, so PreSetReformater has
        // to precede each save with this flag.
        if (pReformater == nullptr || !pReformater->ReformateString(text, REFPARAM_STORED)) {
            ShowRequiredTip(pControl, sCaption().GetString());
            return FALSE;
        }
        bStored = pRecord->SetFieldValue(pszField, text.GetString());
    } else {
        // Blanks alone count as empty for a required field. The trimmed copy serves the test only;
        // what is stored keeps its blanks unless dxTrim was given.
        CString trimmed(text.GetString());
        trimmed.Trim();
        if (bRequired && trimmed.IsEmpty() && bReachable) {
            ShowRequiredTip(pControl, sCaption().GetString());
            return FALSE;
        }
        // Joins the code from the control with the value kept at loading; without a kept value
        // LoadedCode gives an empty string.
        if (dwFlags & dxCodeSuffix) {
            text = CxString(CodeToStore(CString(text.GetString()), LoadedCode(pszField)).GetString());
        }
        bStored = pRecord->SetFieldValue(pszField, text.GetString());
    }
    if (!bStored) {
        ShowStoreErrorTip(pControl, sCaption().GetString());
        return FALSE;
    }
    return TRUE;
}

// ---- control style and tips

void CDXX::AddTip(CWnd* pControl, LPCWSTR pszTip) {
    if (pszTip == nullptr || *pszTip == 0 || !HasWindow(pControl) || m_pForm == nullptr) {
        return;
    }
    // The form's window has to exist before GetToolTip is called, since the tooltip's own window
    // is made over it on first use.
    CCoWndEx* pCo = m_pForm->GetDXCoWndEx();
    if (pCo == nullptr || pCo->GetWnd() == nullptr) {
        return;
    }
    if (CPPToolTip* pTip = pCo->GetToolTip()) {
        pTip->AddTool(pControl, PrepareToolTipText(pszTip, 0).GetString());
    }
}

void CDXX::DXXSetControlStyle(CWnd* pControl, CxEditControl* pEdit, DWORD dwFlags, LPCWSTR pszTip) {
    if (pEdit != nullptr) {
        // The mark is passed as 0 when the flag is missing, with the same mask, so binding a
        // control again without dxRequired also takes the mark off.
        pEdit->SetDrawFlags((dwFlags & dxRequired) ? kDrawRequired : 0, kDrawRequired);
        pEdit->SetDrawFlags((dwFlags & dxDrawStyle) ? kDrawReadOnly : 0, kDrawReadOnly);
        if (pszTip != nullptr && *pszTip != 0) {
            pEdit->SetDrawFlags(4, 4);
        }
    }
    AddTip(pControl, pszTip);
}

// Used for a control the user could not reach when the flags ask for its value to be cleared. The
// field becomes NULL, or empty text with dxEmptyNotNull, and the checks of DXX are not run.
void CDXX::StoreSkipped(LPCWSTR pszField, DWORD dwFlags) {
    if (IsStoreless()) {
        return;
    }
    if (CDXRecord* pRecord = GetDXRecord()) {
        if (dwFlags & dxEmptyNotNull) {
            pRecord->SetFieldValue(pszField, u"");
        } else {
            pRecord->SetFieldNull(pszField);
        }
    }
}

// ---- bindings by control object

int CDXX::FieldTextLimit(LPCWSTR pszField) {
    // 0 means no known limit, and callers then leave the control's limit alone.
    CDXRecord* pRecord = IsStoreless() || pszField == nullptr ? nullptr : GetDXRecord();
    return pRecord != nullptr ? pRecord->GetFieldTextLimit(pszField) : 0;
}

CDXXEdit* CDXX::DX(CFlatEdit& edit, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption, LPCWSTR pszTip,
                   CAutoCompleteManager* pManager) {
    const UINT nID = ControlID(&edit);
    if (IsLoad()) {
        CString text;
        DXX(&edit, pszField, text, dwFlags, pszCaption);
        // The preprocessor works on what the user sees: on a load it gets the text after the
        // conversion, on a save before it.
        if (m_pPreprocessor != nullptr) {
            m_pPreprocessor->OnLoadValue(text, nID);
        }
        {
            CModifyLock lock(&edit);
            if (HasWindow(&edit)) {
                edit.SetText(text.GetString());
            }
        }
        // No more than the column holds: the server would cut the rest on save.
        if (const int nLimit = FieldTextLimit(pszField); nLimit > 0 && HasWindow(&edit)) {
            edit.SetLimitText(static_cast<UINT>(nLimit));
        }
        DXXSetControlStyle(&edit, &edit, dwFlags, pszTip);
        const bool bMultiLine = HasWindow(&edit) && (edit.GetStyle() & ES_MULTILINE) != 0;
        // A single-line edit without a manager gets a dictionary of its own, named by the edit's
        // base name, a point and the field, so the same field on different edits can have separate
        // histories. Multi-line edits and dxNoAutoComplete get none.
        if (pManager == nullptr && !bMultiLine && !(dwFlags & dxNoAutoComplete) && g_pThisAPP != nullptr) {
            CString name = edit.GetBaseName();
            name += u".";
            name += pszField != nullptr ? pszField : u"";
            g_pThisAPP->LoadAccDic(name.GetString(), Tr(u"Без описания", u"CDXX::DX"));
            pManager = g_pThisAPP->AllocateACC(name.GetString(), RUNTIME_CLASS(CInMemoryAutoCompleteManager),
                                               Tr(u"Без имени", u"CDXX::DX"));
        }
        edit.ACCSetAutoCompleteManager(pManager);
    } else if (!(dwFlags & dxNullIfDisabled) || EnabledAndVisible(&edit)) {
        // Reached also for a disabled or hidden edit when dxNullIfDisabled is not set: its text is
        // then saved like that of an enabled one.
        CString text = HasWindow(&edit) ? edit.GetText() : CString();
        if (m_pPreprocessor != nullptr && !m_pPreprocessor->OnSaveValue(text, nID)) {
            // No tip is shown here, so a preprocessor that refuses a value has to tell the user
            // itself.
            FailQuiet();
        }
        if (!DXX(&edit, pszField, text, dwFlags, pszCaption)) {
            FailQuiet();
        }
    } else {
        StoreSkipped(pszField, dwFlags);
    }
    return SetLast(new CDXXEdit(this, &edit, dwFlags));
}

CDXXEdit* CDXX::DX(CFlatEdit& edit, const CxField* pField, DWORD dwFlags, LPCWSTR pszCaption, LPCWSTR pszTip,
                   CAutoCompleteManager* pManager) {
    const LPCWSTR pszACC = pField != nullptr ? pField->GetACC() : nullptr;
    if (IsLoad() && pszACC != nullptr && *pszACC != 0 && g_pThisAPP != nullptr) {
        g_pThisAPP->LoadAccDic(pszACC, Tr(u"Без описания", u"CDXX::DX"));
    }
    // A manager allocated here reaches the overload below as given, and that one then builds no
    // dictionary from the edit's name.
    if (pManager == nullptr && g_pThisAPP != nullptr && !(dwFlags & dxNoAutoComplete)) {
        pManager = g_pThisAPP->AllocateACC(pszACC != nullptr ? pszACC : u"", nullptr, nullptr);
    }
    const CString name = FieldName(pField);
    return DX(edit, name.GetString(), dwFlags, FieldCaption(pField, pszCaption), FieldTip(pField, pszTip),
              pManager);
}

void CDXX::DX(CRichEditCtrl& edit, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption) {
    // This overload returns no handle, so the one of the previous binding is dropped and not left
    // as if it belonged to this control.
    DropLast();
    if (IsLoad()) {
        CString text;
        DXX(&edit, pszField, text, dwFlags, pszCaption);
        if (HasWindow(&edit)) {
            CModifyLock lock(CoWndOf(&edit));
            edit.SetWindowText(text.GetString());
            CFont* pFont = g_pThisAPP != nullptr ? g_pThisAPP->GetFont(0) : nullptr;
            edit.SendMessage(WM_SETFONT,
                             reinterpret_cast<WPARAM>(pFont != nullptr ? pFont->GetSafeHandle() : nullptr),
                             TRUE);
            if (const int nLimit = FieldTextLimit(pszField); nLimit > 0) {
                edit.LimitText(nLimit);
            }
        }
    } else if (!(dwFlags & dxNullIfDisabled) || EnabledAndVisible(&edit)) {
        CString text;
        if (HasWindow(&edit)) {
            edit.GetWindowText(text);
        }
        if (!DXX(&edit, pszField, text, dwFlags, pszCaption)) {
            FailQuiet();
        }
    } else if (!IsStoreless()) {
        if (CDXRecord* pRecord = GetDXRecord()) {
            pRecord->SetFieldNull(pszField);
        }
    }
}

// Exchanges a check box as a number: 1 or 0 on a save, ticked for any number but 0 on a load.
CDXXButton* CDXX::DX(CxButton& button, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption, LPCWSTR pszTip) {
    if (IsSave()) {
        // Compares with unchecked, so the third state of a three-state box is saved as 1 too.
        CString text = HasWindow(&button) && button.SendMessage(BM_GETCHECK) != BST_UNCHECKED ? CString(u"1")
                                                                                              : CString(u"0");
        // DXX tests dxReal before dxInteger, so the other number flags are taken out to have the
        // tick stored as an integer. With dxRequired an unticked box is refused, because its 0
        // counts as empty unless dxMinusOneEmpty is set.
        const DWORD dwNumber =
            (dwFlags & ~static_cast<DWORD>(dxNotNegative | dxReal | dxTwoDecimals)) | dxInteger;
        if (!DXX(&button, pszField, text, dwNumber, pszCaption)) {
            FailQuiet();
        }
    } else {
        CString text;
        DXX(&button, pszField, text, dwFlags, pszCaption);
        if (HasWindow(&button)) {
            CModifyLock lock(&button);
            button.SendMessage(BM_SETCHECK,
                               wcstol(text.GetString(), nullptr, 10) != 0 ? BST_CHECKED : BST_UNCHECKED);
        }
        AddTip(&button, pszTip);
    }
    return SetLast(new CDXXButton(this, &button, dwFlags));
}

CDXXButton* CDXX::DX(CxButton& button, const CxField* pField, DWORD dwFlags, LPCWSTR pszCaption,
                     LPCWSTR pszTip) {
    const CString name = FieldName(pField);
    return DX(button, name.GetString(), dwFlags, pszCaption, pszTip);
}

// Exchanges a date as text, year first, for example 2024-03-05. An edit without a valid date gives
// an empty text, which DXX refuses when the field is required.
CDXXExt* CDXX::DX(CDateTimeEditCtrl& date, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption,
                  LPCWSTR pszTip) {
    CCoWnd* pCo = static_cast<CCoWnd*>(&date);
    if (IsSave()) {
        CString text;
        if (HasWindow(&date) && date.IsValidDate(nullptr)) {
            text = date.GetDate().Format(u"%Y-%m-%d");
        }
        DWORD dwUsed = dwFlags;
        if (!EnabledAndVisible(&date)) {
            // Returns before DXX, so the field keeps the value it has in the record, whereas
            // dxNullIfDisabled empties it.
            if (dwFlags & dxSkipIfDisabled) {
                return SetLast(new CDXXExt(this, pCo, dwFlags, &date));
            }
            if (dwFlags & dxNullIfDisabled) {
                text.Empty();
            }
            // A date the user cannot enter is not demanded of him, unless dxRequiredAlways
            // insists.
            if (!(dwFlags & dxRequiredAlways)) {
                dwUsed &= ~static_cast<DWORD>(dxRequired);
            }
        }
        if (!DXX(&date, pszField, text, dwUsed, pszCaption)) {
            FailQuiet();
        }
    } else {
        CString text;
        DXX(&date, pszField, text, dwFlags, pszCaption);
        // On a load dxTrim has a second meaning for a date edit: an empty or unreadable date is
        // shown as today. Without the flag the edit gets an invalid date.
        const CxOleDateTime value = ParseDate(text, (dwFlags & dxTrim) != 0);
        if (HasWindow(&date)) {
            CModifyLock lock(pCo);
            date.SetDate(value, 0);
        }
        date.SetDrawFlags((dwFlags & dxRequired) ? kDrawRequired : 0, kDrawRequired);
        AddTip(&date, pszTip);
    }
    return SetLast(new CDXXExt(this, pCo, dwFlags, &date));
}

CDXXExt* CDXX::DX(CDateTimeEditCtrl& date, const CxField* pField, DWORD dwFlags, LPCWSTR pszCaption,
                  LPCWSTR pszTip) {
    const CString name = FieldName(pField);
    return DX(date, name.GetString(), dwFlags, FieldCaption(pField, pszCaption), FieldTip(pField, pszTip));
}

CDXXExt* CDXX::DX(CDateTimeCtrlEx& picker, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption,
                  LPCWSTR pszTip) {
    if (IsSave()) {
        CString text;
        DWORD dwUsed = dwFlags;
        // The text stays empty for a disabled or hidden picker, so its field is saved without a
        // date whatever the picker shows.
        if (EnabledAndVisible(&picker)) {
            const CxOleDateTime value = HasWindow(&picker) ? picker.GetDate() : CxOleDateTime();
            if (HasWindow(&picker) && value.GetStatus() == COleDateTime::valid) {
                text = value.Format(u"%Y-%m-%d");
            }
        } else if (!(dwFlags & dxRequiredAlways)) {
            dwUsed &= ~static_cast<DWORD>(dxRequired);
        }
        if (!DXX(&picker, pszField, text, dwUsed, pszCaption)) {
            FailQuiet();
        }
    } else {
        CString text;
        DXX(&picker, pszField, text, dwFlags, pszCaption);
        if (HasWindow(&picker)) {
            CModifyLock lock(&picker);
            picker.SetDate(ParseDate(text, false));
        }
        AddTip(&picker, pszTip);
    }
    // There is no handle for a picker in either direction, so nothing may be chained to this call.
    return nullptr;
}

// Binds a control that turns its own state into a string. DXX is not used: the control judges
// whether it is filled, and of the conversions only the code suffix is applied. The edit,
// co-window and own window parts are asked for by id, and each may be missing.
CDXXExt* CDXX::DX(CxStateInString* pControl, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption,
                  LPCWSTR pszTip) {
    if (pControl == nullptr) {
        return nullptr;
    }
    auto* pCo = static_cast<CCoWnd*>(pControl->GetBaseClass(idCoWnd));
    CWnd* pCoWindow = pCo != nullptr ? pCo->GetWnd() : nullptr;
    auto* pEdit = pCo != nullptr ? static_cast<CxEditControl*>(pCo->GetBaseClass(idCxEditControl)) : nullptr;
    pControl->SetDXFlags(dwFlags);
    if (pEdit != nullptr) {
        DXXSetControlStyle(pCoWindow, pEdit, dwFlags, pszTip);
    }
    if ((dwFlags & dxDisable) && HasWindow(pCoWindow)) {
        pCoWindow->EnableWindow(FALSE);
    }
    const bool bHasField = pszField != nullptr && *pszField != 0;
    if (IsLoad()) {
        if (bHasField) {
            CDXRecord* pRecord = GetDXRecord();
            CString value = pRecord != nullptr ? pRecord->SFieldValue(pszField, u"", FALSE) : CString();
            if (dwFlags & dxCodeSuffix) {
                KeepLoadedCode(pszField, value);
                value = GetCodeBeforeBackquote(value);
            }
            CxString state;
            {
                CModifyLock lock(pCo);
                pControl->SISLoadState(value.GetString());
                // The control is asked for its state right after loading, because only it can tell
                // whether the value amounts to something. A result of 1 means filled.
                m_bLastExchangeEmpty = pControl->SISSaveState(state) == 1 ? FALSE : TRUE;
            }
        } else {
            m_bLastExchangeEmpty = TRUE;
        }
        return SetLast(new CDXXExt(this, pCo, dwFlags, pCoWindow));
    }
    auto* pOwnWnd = static_cast<CWnd*>(pControl->GetBaseClass(idOwnWindow));
    CxString text;
    bool bSkipped = false;
    // A control without an own window counts as reachable. A disabled one takes the checked path
    // only when dxRequired and dxRequiredAlways are both set.
    if (pOwnWnd == nullptr || EnabledAndVisible(pOwnWnd) ||
        (dwFlags & (dxRequired | dxRequiredAlways)) == (dxRequired | dxRequiredAlways)) {
        m_bLastExchangeEmpty = TRUE;
        const DX_RESULT code = pControl->SISSaveState(text);
        // Result 2 is refused for a required field only, result 4 regardless of the flags. In a
        // storeless save neither stops the form.
        if (!IsStoreless() && ((code == 2 && (dwFlags & dxRequired)) || code == 4)) {
            ShowRequiredTip(pCoWindow, CaptionOf(pCoWindow, pszCaption).GetString());
            if (pEdit != nullptr) {
                pEdit->SetDrawFlags(kDrawError, kDrawError);
            }
            FailQuiet();
        }
        if (code == 1) {
            m_bLastExchangeEmpty = FALSE;
        }
    } else {
        // A disabled control is read without any check. Its state is still stored below, unless
        // dxNullIfDisabled has cleared the field instead.
        pControl->SISSaveState(text);
        if (dwFlags & dxNullIfDisabled) {
            if (bHasField) {
                StoreSkipped(pszField, dwFlags);
            }
            bSkipped = true;
        }
    }
    if (!bSkipped && bHasField && !IsStoreless()) {
        if (CDXRecord* pRecord = GetDXRecord()) {
            if (dwFlags & dxCodeSuffix) {
                text = CxString(CodeToStore(CString(text.GetString()), LoadedCode(pszField)).GetString());
            }
            if (!pRecord->SetFieldValue(pszField, text.GetString())) {
                ShowStoreErrorTip(pCoWindow, CaptionOf(pCoWindow, pszCaption).GetString());
                FailQuiet();
            }
        }
    }
    return SetLast(new CDXXExt(this, pCo, dwFlags, pCoWindow));
}

CDXXExt* CDXX::DX(CxStateInString* pControl, const CxField* pField, DWORD dwFlags, LPCWSTR pszCaption,
                  LPCWSTR pszTip) {
    const CString name = FieldName(pField);
    return DX(pControl, name.GetString(), dwFlags, FieldCaption(pField, pszCaption),
              FieldTip(pField, pszTip));
}

// ---- by control id

CDXXExt* CDXX::BindByClass(CWnd* pControl, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption,
                           LPCWSTR pszTip, CAutoCompleteManager* pManager) {
    // The first class that matches decides, so a class derived from one in this chain has to be
    // tested before its base.
    if (auto* pEdit = dynamic_cast<CFlatEdit*>(pControl)) {
        return DX(*pEdit, pszField, dwFlags, pszCaption, pszTip, pManager);
    }
    if (auto* pDate = dynamic_cast<CDateTimeEditCtrl*>(pControl)) {
        return DX(*pDate, pszField, dwFlags, pszCaption, pszTip);
    }
    if (auto* pButton = dynamic_cast<CxButton*>(pControl)) {
        return DX(*pButton, pszField, dwFlags, pszCaption, pszTip);
    }
    if (auto* pPicker = dynamic_cast<CDateTimeCtrlEx*>(pControl)) {
        return DX(*pPicker, pszField, dwFlags, pszCaption, pszTip);
    }
    if (auto* pStatic = dynamic_cast<CxStatic*>(pControl)) {
        // A static exchanges no value; it just gets a handle, so that its text, font or help id
        // can be set in the chain.
        return SetLast(new CDXXExt(this, static_cast<CCoWnd*>(pStatic), dwFlags, pStatic));
    }
    if (auto* pRich = dynamic_cast<CRichEditCtrl*>(pControl)) {
        DX(*pRich, pszField, dwFlags, pszCaption);
        // The control was bound although null is returned, so null does not tell a caller that
        // nothing was exchanged.
        return nullptr;
    }
    return nullptr;
}

CDXXExt* CDXX::DX(UINT nID, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption, LPCWSTR pszTip,
                  CAutoCompleteManager* pManager) {
    CWnd* pForm = GetWnd();
    HWND hItem = HasWindow(pForm) ? ::GetDlgItem(pForm->m_hWnd, static_cast<int>(nID)) : nullptr;
    // Finds only an object that is really attached to the window. A temporary wrapper from
    // FromHandle would be a plain CWnd and match none of the classes in BindByClass.
    CWnd* pControl = hItem != nullptr ? CWnd::FromHandlePermanent(hItem) : nullptr;
    if (hItem != nullptr && pControl == nullptr && m_pForm != nullptr) {
        CCoWndEx* pCo = m_pForm->GetDXCoWndEx();
        // Only this control: the form's other children are still free for its layout to take
        // (a sizer subclasses its frame after the first exchange).
        if (auto* pSubclass =
                pCo != nullptr ? static_cast<CSubclassWnd*>(pCo->GetBaseClass(idSubclassWnd)) : nullptr) {
            CSubclassWnd::SubclassEnumChildWindowsProc(hItem,
                                                       reinterpret_cast<LPARAM>(pSubclass->GetCoWnd()));
            // Looked up again, since the subclassing may have attached an object by now.
            pControl = CWnd::FromHandlePermanent(hItem);
        }
    }
    if (pControl == nullptr) {
        _InternalError(16025, Tr(u"Элемент не подключен", u"CDXX::DX"), 0);
        // A caller that chains on the result must be sure that the form has a control with this
        // id.
        return nullptr;
    }
    return BindByClass(pControl, pszField, dwFlags, pszCaption, pszTip, pManager);
}

CDXXExt* CDXX::DX(UINT nID, const CxField* pField, DWORD dwFlags, LPCWSTR pszCaption, LPCWSTR pszTip,
                  CAutoCompleteManager* pManager) {
    const LPCWSTR pszACC = pField != nullptr ? pField->GetACC() : nullptr;
    const bool bHasACC = pszACC != nullptr && *pszACC != 0;
    if (IsLoad() && bHasACC && g_pThisAPP != nullptr) {
        g_pThisAPP->LoadAccDic(pszACC, Tr(u"Без описания", u"CDXX::DX"));
    }
    // The flag goes before the argument: even a manager passed by the caller is dropped.
    if (dwFlags & dxNoAutoComplete) {
        pManager = nullptr;
    } else if (pManager == nullptr && bHasACC && g_pThisAPP != nullptr) {
        pManager = g_pThisAPP->AllocateACC(pszACC, RUNTIME_CLASS(CInMemoryAutoCompleteManager), pszACC);
    }
    const CString name = FieldName(pField);
    return DX(nID, name.GetString(), dwFlags, FieldCaption(pField, pszCaption), FieldTip(pField, pszTip),
              pManager);
}

// Attaches a member object to the control with this id and links it to the form. It works while
// loading; on a save it returns FALSE and changes nothing.
BOOL CDXX::DX(CWnd& control, UINT nID, CAutoCompleteManager* pManager) {
    if (IsSave()) {
        return FALSE;
    }
    // Later loads of the same form find the object already attached and skip this step.
    if (control.m_hWnd == nullptr) {
        DDX_Control(m_pDX, static_cast<int>(nID), control);
    }
    CCoWnd* pCo = g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(&control) : nullptr;
    CCoWndEx* pFormCo = m_pForm != nullptr ? m_pForm->GetDXCoWndEx() : nullptr;
    // The form's own co-window is left out, as it would otherwise become its own parent.
    if (pCo != nullptr && pFormCo != nullptr && pCo != static_cast<CCoWnd*>(pFormCo)) {
        pCo->SetCoParent(pFormCo);
    }
    Yell(control.m_hWnd, 1);
    if (pManager != nullptr) {
        if (auto* pEdit = dynamic_cast<CFlatEdit*>(&control)) {
            pEdit->ACCSetAutoCompleteManager(pManager);
        }
    }
    return TRUE;
}

CDXXExt* CDXX::DX(CWnd& control, UINT nID, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption,
                  LPCWSTR pszTip) {
    // Has to come first: the binding by id finds the object through its window, which is attached
    // here on the first load.
    DX(control, nID, static_cast<CAutoCompleteManager*>(nullptr));
    return DX(nID, pszField, dwFlags, pszCaption, pszTip, nullptr);
}

CDXXExt* CDXX::DX(CWnd& control, UINT nID, const CxField* pField, DWORD dwFlags, LPCWSTR pszCaption,
                  LPCWSTR pszTip) {
    DX(control, nID, static_cast<CAutoCompleteManager*>(nullptr));
    return DX(nID, pField, dwFlags, pszCaption, pszTip, nullptr);
}

CCoWnd* CDXX::DXCheck(UINT nID, LPCWSTR pszField, DWORD dwFlags) {
    // A check group with one button of value 1, so the field gets 1 or 0. End deletes the group
    // and, on a refused value, ends the exchange, so the lines below run after a successful one.
    DXCheckGroup(pszField, dwFlags, nullptr)->DXButton(nID, 1)->End(0);
    HWND hItem =
        HasWindow(m_pDX->m_pDlgWnd) ? ::GetDlgItem(m_pDX->m_pDlgWnd->m_hWnd, static_cast<int>(nID)) : nullptr;
    CWnd* pItem = hItem != nullptr ? CWnd::FromHandlePermanent(hItem) : nullptr;
    return pItem != nullptr && g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(pItem) : nullptr;
}

CCoWnd* CDXX::DXCheck(UINT nID, const CxField* pField, DWORD dwFlags) {
    const CString name = FieldName(pField);
    return DXCheck(nID, name.GetString(), dwFlags);
}

// ---- option groups

CDXX::CDXXRadioGroup* CDXX::DXRadioGroup(LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption) {
    // The constructor enters the group in m_groups, so the pointer needs no other owner. The chain
    // must finish with End: without it a save writes nothing and the group lives until the binder
    // is destroyed.
    return new CDXXRadioGroup(this, pszField, dwFlags, pszCaption, FALSE);
}

CDXX::CDXXRadioGroup* CDXX::DXRadioGroup(const CxField* pField, DWORD dwFlags, LPCWSTR pszCaption) {
    const CString name = FieldName(pField);
    return DXRadioGroup(name.GetString(), dwFlags, FieldCaption(pField, pszCaption));
}

CDXX::CDXXRadioGroup* CDXX::DXCheckGroup(LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption) {
    return new CDXXRadioGroup(this, pszField, dwFlags, pszCaption, TRUE);
}

CDXX::CDXXRadioGroup* CDXX::DXCheckGroup(const CxField* pField, DWORD dwFlags, LPCWSTR pszCaption) {
    const CString name = FieldName(pField);
    return DXCheckGroup(name.GetString(), dwFlags, FieldCaption(pField, pszCaption));
}

// m_bAllOff starts as TRUE and is cleared by the first button the user can reach. With dxRequired
// and dxRequiredAlways together it starts as FALSE, so End treats the group as reachable even when
// its buttons are disabled. A load reads the field here, before any button is added.
CDXX::CDXXRadioGroup::CDXXRadioGroup(CDXX* pDXX, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption,
                                     BOOL bCheckGroup)
    : m_sField(pszField != nullptr ? pszField : u""), m_sCaption(pszCaption != nullptr ? pszCaption : u""),
      m_dwFlags(dwFlags), m_pDXX(pDXX), m_bCheckGroup(bCheckGroup),
      m_bAllOff((dwFlags & (dxRequired | dxRequiredAlways)) == (dxRequired | dxRequiredAlways) ? FALSE
                                                                                               : TRUE) {
    ++m_pDXX->m_nOpenGroups;
    m_pDXX->m_groups.push_back(this);
    if (m_pDXX->IsSave()) {
        // A check group starts at 0 because the values of its ticked buttons are added as bits.
        // For a radio group -1 means that no button was ticked, as 0 can be the value of a button.
        m_nValue = (!bCheckGroup && !(dwFlags & dxMinusOneEmpty)) ? -1 : 0;
        return;
    }
    CString text;
    m_pDXX->DXX(nullptr, m_sField.GetString(), text, dwFlags, m_sCaption.GetString());
    if (bCheckGroup) {
        m_nValue = static_cast<LONG>(wcstol(text.GetString(), nullptr, 10));
    } else {
        // An empty field becomes -1, which keeps it apart from a stored 0 and lets SetDefaultValue
        // step in.
        m_nValue = text.IsEmpty() ? -1 : static_cast<LONG>(wcstol(text.GetString(), nullptr, 10));
    }
}

CDXX::CDXXRadioGroup::~CDXXRadioGroup() {
    --m_pDXX->m_nOpenGroups;
    auto& groups = m_pDXX->m_groups;
    groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
}

// Adds one button with the value it stands for. A load ticks it at once from m_nValue, a save
// collects its tick into m_nValue, so calls that change the value on a load have to come before
// the buttons.
CDXX::CDXXRadioGroup* CDXX::CDXXRadioGroup::DXButton(UINT nID, LONG nValue, LPCWSTR pszTip,
                                                     CRuntimeClass* pClass) {
    CWnd* pForm = m_pDXX->GetWnd();
    HWND hButton = HasWindow(pForm) ? ::GetDlgItem(pForm->m_hWnd, static_cast<int>(nID)) : nullptr;
    // Disabled before the reachability test below, so a group bound with dxDisable counts as
    // switched off.
    if (hButton != nullptr && (m_dwFlags & dxDisable)) {
        ::EnableWindow(hButton, FALSE);
    }
    // An id the form does not have is passed over and plays no part in m_bAllOff or m_nFirstID.
    if (hButton == nullptr) {
        return this;
    }
    CWnd* pButton = CWnd::FromHandlePermanent(hButton);
    if (EnabledAndVisible(CWnd::FromHandle(hButton))) {
        m_bAllOff = FALSE;
    }
    CCoWndEx* pFormCo = m_pDXX->m_pForm != nullptr ? m_pDXX->m_pForm->GetDXCoWndEx() : nullptr;
    // On a load a button without an object gets one: of the class given, else a CxButton. A save
    // works with the bare window.
    if (m_pDXX->IsLoad() && pButton == nullptr && pFormCo != nullptr) {
        CObject* pObject = pClass != nullptr ? pClass->CreateObject() : nullptr;
        auto* pNew = pObject != nullptr ? dynamic_cast<CWnd*>(pObject) : nullptr;
        // The class given may create something that is not a window; such an object is of no use
        // here and is freed.
        if (pObject != nullptr && pNew == nullptr) {
            delete pObject;
        }
        if (pNew == nullptr && pClass == nullptr) {
            pNew = new CxButton;
        }
        if (pNew != nullptr) {
            // Handed to the form first, because the button object has to outlive this exchange. If
            // the subclassing fails, it is taken back from the form.
            pFormCo->AddWindowAttachedObject(pNew);
            if (pNew->SubclassWindow(hButton)) {
                Yell(hButton, 1);
                if (CCoWnd* pCo = g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(pNew) : nullptr) {
                    pCo->SetCoWndFlags(pCo->GetCoWndFlags() | kCoWndEditControl);
                    pCo->SetCoParent(pFormCo);
                }
                pButton = pNew;
            } else {
                pFormCo->RemoveWindowAttachedObject(pNew);
            }
        }
    }
    if (pButton == nullptr) {
        pButton = CWnd::FromHandle(hButton);
    }
    // For a button without an attached object this is MFC's temporary wrapper, which does not last
    // beyond the current message. It may serve the calls chained after this one but must not be
    // kept.
    m_pLastButton = pButton;
    CCoWnd* pButtonCo = g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(pButton) : nullptr;
    {
        CModifyLock lock(pButtonCo);
        if (m_pDXX->IsSave()) {
            if (::SendMessage(hButton, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                // In a check group the values add up as bits: with buttons 1, 2 and 4, ticking the
                // first and the last gives 5. In a radio group the value of the ticked button
                // replaces the former one.
                m_nValue = m_bCheckGroup ? (m_nValue | nValue) : nValue;
            }
        } else {
            bool bTick = false;
            if (m_bCheckGroup) {
                // Any common bit ticks the button: a value of 5 ticks the buttons 1 and 4 and
                // leaves 2 unticked.
                bTick = (m_nValue & nValue) != 0;
            } else if (m_nValue == nValue) {
                bTick = true;
                m_bMatched = TRUE;
            }
            ::SendMessage(hButton, BM_SETCHECK, bTick ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    if (m_pDXX->IsLoad() && pszTip != nullptr && *pszTip != 0) {
        auto* pDlgCo = static_cast<CCoWndEx*>(nullptr);
        if (CCoWnd* pCo = CoWndOf(m_pDXX->m_pDX->m_pDlgWnd)) {
            // The dialog may have a plain co-window; only one that reports the tips style is asked
            // for its CCoWndEx part, which offers AddControlTip.
            if (pCo->IsCoWndStyle(kCoWndStyleTips)) {
                pDlgCo = static_cast<CCoWndEx*>(pCo->GetBaseClass(idCoWndEx));
            }
        }
        if (pDlgCo != nullptr) {
            pDlgCo->AddControlTip(nID, pszTip);
        }
    }
    // The first button found stands for the whole group: End points its messages at it and may
    // make it a tab stop.
    if (m_nFirstID == -1) {
        m_nFirstID = static_cast<int>(nID);
    }
    return this;
}

CDXX::CDXXRadioGroup* CDXX::CDXXRadioGroup::SetDefaultValue(LONG nValue) {
    // On a load this has to precede the DXButton calls, since they tick by the value as they are
    // added. A value that was found, 0 included, is left alone.
    if (m_nValue == -1) {
        m_nValue = nValue;
    }
    return this;
}

CDXX::CDXXRadioGroup* CDXX::CDXXRadioGroup::SetButtonText(LPCWSTR pszText) {
    if (HasWindow(m_pLastButton)) {
        m_pLastButton->SetWindowText(pszText != nullptr ? pszText : u"");
    }
    return this;
}

CDXX::CDXXRadioGroup* CDXX::CDXXRadioGroup::Attach(CWnd* pWnd) {
    if (auto* pButton = dynamic_cast<CxButton*>(m_pLastButton); pButton != nullptr && HasWindow(pWnd)) {
        pButton->AddDependetWindow(pWnd->m_hWnd, 0);
    }
    return this;
}

CDXX::CDXXRadioGroup* CDXX::CDXXRadioGroup::Attach(UINT nID) {
    CWnd* pForm = m_pDXX->GetWnd();
    HWND hWnd = HasWindow(pForm) ? ::GetDlgItem(pForm->m_hWnd, static_cast<int>(nID)) : nullptr;
    return hWnd != nullptr ? Attach(CWnd::FromHandle(hWnd)) : this;
}

// Directs the group's bits into a variable that several groups can share. The pointer is used in
// End, so the variable has to live until then. A load does not read it: the buttons take their
// bits from the field.
CDXX::CDXXRadioGroup* CDXX::CDXXRadioGroup::Group(LONG* pTarget, LONG nMask, BOOL bAlsoStore) {
    m_pTarget = pTarget;
    m_nMask = nMask;
    m_bAlsoStore = bAlsoStore;
    if (m_pDXX->IsLoad()) {
        // Has to happen before the buttons are added; otherwise a radio button would be compared
        // with a value that still holds the bits of other groups.
        m_nValue &= nMask;
    }
    return this;
}

CDXX::CDXXRadioGroup* CDXX::CDXXRadioGroup::CheckNotEmpty(CWnd* pButton) {
    if (m_pDXX->IsLoad() && HasWindow(pButton)) {
        // Unlike CheckNotEmpty of a handle, this one also takes the tick away when the value is 0.
        pButton->SendMessage(BM_SETCHECK, m_nValue != 0 ? BST_CHECKED : BST_UNCHECKED);
        pButton->ModifyStyle(0, WS_TABSTOP);
    }
    return this;
}

CDXX::CDXXRadioGroup* CDXX::CDXXRadioGroup::CheckNotEmpty(UINT nID) {
    CWnd* pForm = m_pDXX->GetWnd();
    HWND hWnd = HasWindow(pForm) ? ::GetDlgItem(pForm->m_hWnd, static_cast<int>(nID)) : nullptr;
    return hWnd != nullptr ? CheckNotEmpty(CWnd::FromHandle(hWnd)) : this;
}

CDXX::CDXXRadioGroup* CDXX::CDXXRadioGroup::GetResult(LONG& nValue) {
    // On a save this holds the ticks of the buttons added so far, so it belongs after the last
    // DXButton.
    nValue = m_nValue;
    return this;
}

void CDXX::CDXXRadioGroup::Fail() {
    // The binder is copied out before the group deletes itself; a caller must not touch the group
    // after this.
    CDXX* pDXX = m_pDXX;
    delete this;
    pDXX->FailQuiet();
}

// Closes the group: a load settles the tab stop, a save checks and stores the value. It deletes
// the group in both cases and returns the binder, so the next binding can be chained.
CDXX* CDXX::CDXXRadioGroup::End(LONG nExtraBits) {
    CDXX* pDXX = m_pDXX;
    CWnd* pForm = pDXX->GetWnd();
    HWND hFirst = (m_nFirstID != -1 && HasWindow(pForm)) ? ::GetDlgItem(pForm->m_hWnd, m_nFirstID) : nullptr;
    CWnd* pFirst = hFirst != nullptr ? CWnd::FromHandle(hFirst) : nullptr;
    if (pDXX->IsLoad()) {
        // Without a ticked button a radio group may have no tab stop and be out of reach of the
        // Tab key, so its first button gets one. Check groups do not set m_bMatched, so their
        // first button gets it on each load.
        if (!m_bMatched && hFirst != nullptr) {
            ::SetWindowLong(hFirst, GWL_STYLE, ::GetWindowLong(hFirst, GWL_STYLE) | WS_TABSTOP);
        }
        delete this;
        return pDXX;
    }
    DWORD dwFlags = m_dwFlags;
    // The user could reach no button, so nothing is demanded of him unless dxRequiredAlways is
    // set. With dxNullIfDisabled the value becomes 0, whatever is ticked.
    if (m_bAllOff) {
        if (!(dwFlags & dxRequiredAlways)) {
            dwFlags &= ~static_cast<DWORD>(dxRequired);
        }
        if (dwFlags & dxNullIfDisabled) {
            m_nValue = 0;
        }
    }
    // Replaces the masked bits of the target and keeps the rest: target 0x17, mask 0x0C and value
    // 0x08 give 0x13 and then 0x1B. A required group is refused when none of its bits is set.
    if (m_pTarget != nullptr) {
        if ((dwFlags & dxRequired) && (m_nValue & m_nMask) == 0 && !pDXX->IsStoreless()) {
            ShowRequiredTip(pFirst, CaptionOf(pFirst, m_sCaption.GetString()).GetString());
            Fail();
        }
        *m_pTarget = (*m_pTarget & ~m_nMask) | (m_nValue & m_nMask);
    }
    if (m_pTarget == nullptr || m_bAlsoStore) {
        // With a target the field is written only when Group asked for it, and then with the
        // target's full value. The extra bits are added to the number: 5 with 8 is stored as 13,
        // while -1 stays -1.
        CString text = FormatLong((m_pTarget != nullptr ? *m_pTarget : m_nValue) | nExtraBits);
        // For a radio group DXX has to take -1 as empty and accept 0, which may be a button's
        // value. In a check group 0 means that nothing is ticked and stays the empty value.
        const DWORD dwStore = dwFlags | dxInteger | (m_bCheckGroup ? DWORD{0} : DWORD{dxMinusOneEmpty});
        if (!pDXX->DXX(pFirst, m_sField.GetString(), text, dwStore, m_sCaption.GetString())) {
            // DXX has shown its message by now. The focus moves to the group's first button, and
            // Fail then deletes the group and ends the exchange.
            SetCtrlFocus(pFirst);
            Fail();
        }
    }
    delete this;
    return pDXX;
}
