/*
 * Supplies the runtime class and archive support for CStringArray, with schema number 0.
 */
#include "platform/afx/collections/CStringArray.h"

IMPLEMENT_SERIAL(CStringArray, CObject, 0)
