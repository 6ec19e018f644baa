#pragma once
// The enumeration "Access" of the kinds of access right, refilled with translated titles on every
// language reload.

#include "pelmarlib/core/CEnum.h"
#include "pelmarlib/core/CvMessageQuery.h"

class CAccess_Enum : public CEnum, public CvMessageQueryProcessor {
public:
    // Joins the enumerations, fills the items and sets g_pAccess when nPass is not 0.
    void Init(int nPass) override;
    RESULT vProcessMessage(UINT nMessage, CvBaseClass* pSender) override;
};

// The access-rights enumeration once its start-up pass ran; null before.
extern CEnum* g_pAccess;
