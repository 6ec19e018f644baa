// The reader of filled-in statement workbooks from any bytes: never a crash, the bounds hold (cells,
// columns of the sheet) and every cell it reports is found again by its address with the same text.
#include "tandor2/exchange/CExcelXML.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CExcelXML reader;
    reader.LoadBytes(reinterpret_cast<const char*>(data), size);
    if (reader.GetCellCount() > CExcelXML::kMaxCells)
        std::abort();
    const int nLastRow = reader.GetLastRow(0); // a walk over every cell: once, not per cell
    reader.ForEachCell([&](int nRow, int nColumn, int nSheet, const CString& text) {
        if (nColumn < -1 || nColumn >= CExcelXML::kMaxColumns || nRow < -1)
            std::abort();
        LPCTSTR again = reader.GetCellText(nRow, nColumn, nSheet);
        if (again == nullptr || text != again)
            std::abort();
        if (nSheet == 0 && nRow > nLastRow)
            std::abort();
    });
    return 0;
}
