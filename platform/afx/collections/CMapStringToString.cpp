/*
 * Supplies the runtime class and archive support for CMapStringToString, with schema number 0.
 */
#include "platform/afx/collections/CMapStringToString.h"

IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
