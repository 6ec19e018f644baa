#pragma once
// A group box whose caption is a check box: the fields lying inside the frame are enabled while the
// box is checked and disabled while it is not. The caption check box is an inner library button
// made over the group box's caption; it holds the dependent windows and the check state.

#include "pelmarlib/controls/CxButton.h"

// The control id of the caption check box inside the group box.
constexpr UINT kCheckBoxCaptionID = 5484;

class CCheckBox : public CxButton {
    DECLARE_DYNAMIC(CCheckBox)
public:
    CCheckBox();
    ~CCheckBox() override;

    // Both go to the caption check box, which holds the dependents.
    void UpdateDependetWindows() override;
    void ExportDependetWindows(DependentWindowsMap& map, int bAppend, int bRecursive) override;

    // When the control is made and after every click on the caption (not when the check is set by
    // message).
    virtual void OnCheckChange();

    CxButton& GetCaptionCheckBox() { return m_check; }
    CPoint GetCaptionOffset() const { return m_ptCaption; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;

    // The caption was clicked: the form is modified and OnCheckChange runs.
    void OnCaptionClicked();

    CxButton m_check;
    CPoint m_ptCaption;

    DECLARE_MESSAGE_MAP()

private:
    // The caption check box just holds its own text in the group box's font.
    void FitCaption();
};
