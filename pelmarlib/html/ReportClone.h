#pragma once
// Copying a report's parameters into its second window: control by control id, check states of
// buttons and trees, then window texts.

#include "platform/afx/CWnd.h"

// Copies the check state of each item of the source tree to the item at the same position of the
// target tree (whole-tree order, until either ends), with the target's modification suspended.
// The tree control installs it; without one, trees pass only their window text.
using TreeCheckCopier = void (*)(CWnd* pSource, CWnd* pTarget);
void SetReportTreeCheckCopier(TreeCheckCopier copier);

void CloneReportWindow(CWnd* pSource, CWnd* pTarget);

// The application's running number of second windows: each clone takes the current value as its
// document string, so every clone is a new document.
CString NextReportWindowString();
