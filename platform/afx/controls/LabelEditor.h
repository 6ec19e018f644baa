#pragma once
// The framework object of the label editor a list or tree control makes for itself. A temporary
// wrapper from CWnd::FromHandle is a plain CWnd, so it cannot be handed out as a CEdit: the editor's
// own object is answered when the application subclassed it with a CEdit, else a CEdit the control
// keeps, bound to the editor outside the handle maps so that it never destroys the window.

#include "platform/afx/controls/CEdit.h"

namespace afx_detail {

class LabelEditor {
public:
    LabelEditor() = default;
    LabelEditor(const LabelEditor&) = delete;
    LabelEditor& operator=(const LabelEditor&) = delete;
    ~LabelEditor() { m_edit.m_hWnd = nullptr; }

    // Null for a null handle.
    CEdit* Of(HWND hEdit) {
        if (hEdit == nullptr)
            return nullptr;
        if (auto* own = dynamic_cast<CEdit*>(CWnd::FromHandlePermanent(hEdit)))
            return own;
        m_edit.m_hWnd = hEdit;
        return &m_edit;
    }

private:
    CEdit m_edit;
};

} // namespace afx_detail
