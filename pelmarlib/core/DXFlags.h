#pragma once
// The data-exchange flags of a binding, one word shared by the control binder and by the controls
// that read the flags given to them (SetDXFlags). A bit may mean one thing for text and another for
// a year: 0x400 upper-cases a text and, with dxYear, refuses a year in the future.

#include "platform/base/Types.h"

enum : DWORD {
    dxRequired = 0x1,
    dxDrawStyle = 0x2, // the edit control's read-only look (its draw flag 1)
    dxTrim = 0x4,      // trim before saving; date edits show today for an empty date
    dxInteger = 0x8,
    dxNotNegative = 0x10,
    dxReal = 0x20,           // stored as Double, shown with three decimals
    dxTwoDecimals = 0x40,    // shown with two decimals (without dxReal)
    dxRequiredAlways = 0x80, // with dxRequired: a disabled or hidden control stays required
    dxNullIfDisabled = 0x100,
    dxMinusOneEmpty = 0x200,
    dxUpper = 0x400,
    dxYearNotInFuture = 0x400, // with dxYear, read by the flat edit's own check
    dxLower = 0x800,
    dxUCFirst = 0xC00,
    dxDisable = 0x1000,
    dxSkipIfDisabled = 0x2000, // date edits: a disabled or hidden one is not exchanged
    dxReformat = 0x4000,
    dxNoAutoComplete = 0x8000,
    dxEmptyNotNull = 0x10000, // with dxNullIfDisabled: empty text instead of NULL
    dxYear = 0x20000,
    // a name or code that an import may have given a suffix after a backquote: shown without it,
    // and stored as it was while the shown part is not changed
    dxCodeSuffix = 0x40000,
};
