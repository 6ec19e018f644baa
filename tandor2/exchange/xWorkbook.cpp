/*
 * Reads and writes a workbook in the Excel 2003 XML format as a tree of tag objects, from the
 * workbook down to cells and print settings. On reading, CreateTagObject picks the object that
 * receives a child element, and OnOpenTag copies the element's attributes into it. On writing,
 * BuildXML opens the tag, adds the stored attributes and hands the rest to WriteContent. An
 * attribute therefore needs three matching places: the field, the upper-case name asked for on
 * reading and the mixed-case name written out.
 */
#include "tandor2/exchange/xWorkbook.h"

#include "pelmarlib/core/CAccStringT.h"

// ---- Workbook

_XML2Tag* xWorkbook::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // The root element is this object itself, so its attributes arrive in the OnOpenTag below. The
    // parent test limits this to the top: a Workbook element nested deeper goes to the base class
    // and does not overwrite the root.
    if (pData->m_pParent == nullptr && IsTag(pszName, u"Workbook"))
        return this;
    // Children that occur once are members, so a repeated element is read into the same object
    // again and its attributes replace the earlier ones.
    if (IsTag(pszName, u"DocumentProperties"))
        return &m_DocumentProperties;
    if (IsTag(pszName, u"OfficeDocumentSettings"))
        return &m_OfficeDocumentSettings;
    if (IsTag(pszName, u"ExcelWorkbook"))
        return &m_ExcelWorkbook;
    if (IsTag(pszName, u"Styles"))
        return &m_Styles;
    if (IsTag(pszName, u"Names"))
        return &m_Names;
    // A workbook can have many sheets, so each element gets a new entry; the list follows the
    // file, which is the order of the tabs.
    if (IsTag(pszName, u"Worksheet"))
        return AppendNew(m_arWorksheet);
    // Names not handled above are left to the base class; the other CreateTagObject methods end
    // the same way.
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

// Prefixes are part of the names asked for and are not resolved from the declarations. The
// declarations themselves are stored so that BuildXML can repeat them.
bool xWorkbook::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_sXmlns = TextAttr(pData, u"XMLNS");
    m_sXmlnsO = TextAttr(pData, u"XMLNS:O");
    m_sXmlnsX = TextAttr(pData, u"XMLNS:X");
    m_sXmlnsSS = TextAttr(pData, u"XMLNS:SS");
    m_sXmlnsHtml = TextAttr(pData, u"XMLNS:HTML");
    // The base handler runs after the fields are filled, here and in the other OnOpenTag methods,
    // and its result is the one returned.
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

// Elements further down write attributes with the ss:, x: and html: prefixes, which are valid XML
// only if declared here. Empty declarations are left out, so a workbook put together in code needs
// these strings set before it is written.
BXMLResult xWorkbook::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Workbook");
    // Attributes have to be added between OpenTag and WriteContent, because they belong inside the
    // start tag.
    AddNotEmptyAttr(acc, u"xmlns", m_sXmlns);
    AddNotEmptyAttr(acc, u"xmlns:o", m_sXmlnsO);
    AddNotEmptyAttr(acc, u"xmlns:x", m_sXmlnsX);
    AddNotEmptyAttr(acc, u"xmlns:ss", m_sXmlnsSS);
    AddNotEmptyAttr(acc, u"xmlns:html", m_sXmlnsHtml);
    return WriteContent(acc, u"Workbook");
}

// ---- DocumentProperties

_XML2Tag* xWorkbook::xDocumentProperties::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // The properties are elements with their value as text, so they are tag objects of their own
    // and not string fields filled in OnOpenTag.
    if (IsTag(pszName, u"Author"))
        return &m_Author;
    if (IsTag(pszName, u"LastAuthor"))
        return &m_LastAuthor;
    if (IsTag(pszName, u"LastPrinted"))
        return &m_LastPrinted;
    if (IsTag(pszName, u"Created"))
        return &m_Created;
    if (IsTag(pszName, u"LastSaved"))
        return &m_LastSaved;
    if (IsTag(pszName, u"Company"))
        return &m_Company;
    if (IsTag(pszName, u"Version"))
        return &m_Version;
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

// This block has a different default namespace from the workbook, and its children have no prefix.
// Without its own xmlns written back, the children would fall into the workbook's namespace.
bool xWorkbook::xDocumentProperties::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_sXmlns = TextAttr(pData, u"XMLNS");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xDocumentProperties::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"DocumentProperties");
    AddNotEmptyAttr(acc, u"xmlns", m_sXmlns);
    return WriteContent(acc, u"DocumentProperties");
}

// ---- OfficeDocumentSettings

_XML2Tag* xWorkbook::xOfficeDocumentSettings::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    if (IsTag(pszName, u"AllowPNG"))
        return &m_AllowPNG;
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

// As with the document properties, the unprefixed child depends on the default namespace declared
// here.
bool xWorkbook::xOfficeDocumentSettings::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_sXmlns = TextAttr(pData, u"XMLNS");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xOfficeDocumentSettings::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"OfficeDocumentSettings");
    AddNotEmptyAttr(acc, u"xmlns", m_sXmlns);
    return WriteContent(acc, u"OfficeDocumentSettings");
}

// ---- ExcelWorkbook

_XML2Tag* xWorkbook::xExcelWorkbook::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // Window size, position and protection are child elements, which leaves OnOpenTag below
    // nothing but the namespace to read.
    if (IsTag(pszName, u"RefModeR1C1"))
        return &m_RefModeR1C1;
    if (IsTag(pszName, u"WindowHeight"))
        return &m_WindowHeight;
    if (IsTag(pszName, u"WindowWidth"))
        return &m_WindowWidth;
    if (IsTag(pszName, u"WindowTopX"))
        return &m_WindowTopX;
    if (IsTag(pszName, u"WindowTopY"))
        return &m_WindowTopY;
    if (IsTag(pszName, u"ProtectStructure"))
        return &m_ProtectStructure;
    if (IsTag(pszName, u"ProtectWindows"))
        return &m_ProtectWindows;
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

bool xWorkbook::xExcelWorkbook::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_sXmlns = TextAttr(pData, u"XMLNS");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xExcelWorkbook::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"ExcelWorkbook");
    AddNotEmptyAttr(acc, u"xmlns", m_sXmlns);
    return WriteContent(acc, u"ExcelWorkbook");
}

// ---- Styles

_XML2Tag* xWorkbook::xStyles::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // Styles are kept in file order but referred to by ss:ID, not by place in the list, so an
    // entry can be added without renumbering.
    if (IsTag(pszName, u"Style"))
        return AppendNew(m_arStyle);
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

BXMLResult xWorkbook::xStyles::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Styles");
    return WriteContent(acc, u"Styles");
}

// ---- Style

_XML2Tag* xWorkbook::xStyles::xStyle::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // Each aspect of a style is a single member; Borders in turn holds a list, one entry for a
    // side.
    if (IsTag(pszName, u"Alignment"))
        return &m_Alignment;
    if (IsTag(pszName, u"Font"))
        return &m_Font;
    if (IsTag(pszName, u"Borders"))
        return &m_Borders;
    if (IsTag(pszName, u"Interior"))
        return &m_Interior;
    if (IsTag(pszName, u"NumberFormat"))
        return &m_NumberFormat;
    if (IsTag(pszName, u"Protection"))
        return &m_Protection;
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

// ss:ID is the key that the StyleID fields of tables, columns, rows and cells repeat, and
// ss:Parent names another style to inherit from. Both stay text and are not looked up here, so a
// renamed ID has to be changed wherever it is used.
bool xWorkbook::xStyles::xStyle::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_sID = TextAttr(pData, u"SS:ID");
    m_sParent = TextAttr(pData, u"SS:PARENT");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xStyles::xStyle::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Style");
    AddNotEmptyAttr(acc, u"ss:ID", m_sID);
    AddNotEmptyAttr(acc, u"ss:Parent", m_sParent);
    return WriteContent(acc, u"Style");
}

// ---- Alignment

bool xWorkbook::xStyles::xStyle::xAlignment::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    // The positions are words such as Bottom or Center and stay text, while wrapping is a switch
    // kept as a number: 1 in the file is stored as 1.
    m_sVertical = TextAttr(pData, u"SS:VERTICAL");
    m_sHorizontal = TextAttr(pData, u"SS:HORIZONTAL");
    m_nWrapText = NumberAttr(pData, u"SS:WRAPTEXT");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xStyles::xStyle::xAlignment::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Alignment");
    AddNotEmptyAttr(acc, u"ss:Vertical", m_sVertical);
    AddNotEmptyAttr(acc, u"ss:Horizontal", m_sHorizontal);
    AddNumberAttr(acc, u"ss:WrapText", m_nWrapText);
    return WriteContent(acc, u"Alignment");
}

// ---- Font

bool xWorkbook::xStyles::xStyle::xFont::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    // The family has the x: prefix and the other attributes ss:, so a new name needs the right one
    // on reading and writing. Size stays text, which brings 10.5 back as 10.5 without conversion.
    m_sFontName = TextAttr(pData, u"SS:FONTNAME");
    m_sFamily = TextAttr(pData, u"X:FAMILY");
    m_sSize = TextAttr(pData, u"SS:SIZE");
    m_sColor = TextAttr(pData, u"SS:COLOR");
    m_sBold = TextAttr(pData, u"SS:BOLD");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

// This is the font of a cell style. The Font inside rich text is a separate class with an html:
// attribute, so a change here does not reach it.
BXMLResult xWorkbook::xStyles::xStyle::xFont::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Font");
    AddNotEmptyAttr(acc, u"ss:FontName", m_sFontName);
    AddNotEmptyAttr(acc, u"x:Family", m_sFamily);
    AddNotEmptyAttr(acc, u"ss:Size", m_sSize);
    AddNotEmptyAttr(acc, u"ss:Color", m_sColor);
    AddNotEmptyAttr(acc, u"ss:Bold", m_sBold);
    return WriteContent(acc, u"Font");
}

// ---- Borders

_XML2Tag* xWorkbook::xStyles::xStyle::xBorders::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // One Border element describes one side, so a fully framed cell style has four entries.
    if (IsTag(pszName, u"Border"))
        return AppendNew(m_arBorder);
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

BXMLResult xWorkbook::xStyles::xStyle::xBorders::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Borders");
    return WriteContent(acc, u"Borders");
}

// ---- Border

bool xWorkbook::xStyles::xStyle::xBorders::xBorder::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    // The side is told by ss:Position, such as Left or Bottom, and not by the place in the list.
    // Two entries for the same side are both kept, as no duplicate check is made here.
    m_sPosition = TextAttr(pData, u"SS:POSITION");
    m_sLineStyle = TextAttr(pData, u"SS:LINESTYLE");
    m_sWeight = TextAttr(pData, u"SS:WEIGHT");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xStyles::xStyle::xBorders::xBorder::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Border");
    AddNotEmptyAttr(acc, u"ss:Position", m_sPosition);
    AddNotEmptyAttr(acc, u"ss:LineStyle", m_sLineStyle);
    AddNotEmptyAttr(acc, u"ss:Weight", m_sWeight);
    return WriteContent(acc, u"Border");
}

// ---- Interior

bool xWorkbook::xStyles::xStyle::xInterior::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    // Colour and pattern belong together: Excel fills the cell only when a pattern such as Solid
    // is given, and a colour alone shows nothing.
    m_sColor = TextAttr(pData, u"SS:COLOR");
    m_sPattern = TextAttr(pData, u"SS:PATTERN");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xStyles::xStyle::xInterior::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Interior");
    AddNotEmptyAttr(acc, u"ss:Color", m_sColor);
    AddNotEmptyAttr(acc, u"ss:Pattern", m_sPattern);
    return WriteContent(acc, u"Interior");
}

// ---- NumberFormat

bool xWorkbook::xStyles::xStyle::xNumberFormat::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    // The format is a code such as 0.00 or a named one such as Short Date; it is carried through
    // as text and not interpreted.
    m_sFormat = TextAttr(pData, u"SS:FORMAT");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xStyles::xStyle::xNumberFormat::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"NumberFormat");
    AddNotEmptyAttr(acc, u"ss:Format", m_sFormat);
    return WriteContent(acc, u"NumberFormat");
}

// ---- Names

_XML2Tag* xWorkbook::xNames::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // Entries are identified by ss:Name, which the NamedCell elements in the cells repeat.
    if (IsTag(pszName, u"NamedRange"))
        return AppendNew(m_arNamedRange);
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

BXMLResult xWorkbook::xNames::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Names");
    return WriteContent(acc, u"Names");
}

// ---- NamedRange

bool xWorkbook::xNames::xNamedRange::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    // ss:RefersTo is formula text in row-and-column notation, for example =Sheet1!R1C1:R5C3 for
    // five rows by three columns. It contains the sheet's name, so it has to be changed along with
    // that sheet's ss:Name.
    m_sName = TextAttr(pData, u"SS:NAME");
    m_sRefersTo = TextAttr(pData, u"SS:REFERSTO");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xNames::xNamedRange::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"NamedRange");
    AddNotEmptyAttr(acc, u"ss:Name", m_sName);
    AddNotEmptyAttr(acc, u"ss:RefersTo", m_sRefersTo);
    return WriteContent(acc, u"NamedRange");
}

// ---- Worksheet

_XML2Tag* xWorkbook::xWorksheet::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // A sheet has one grid and one block of view and print settings; both members exist whether or
    // not the element occurs in the file.
    if (IsTag(pszName, u"Table"))
        return &m_Table;
    if (IsTag(pszName, u"WorksheetOptions"))
        return &m_WorksheetOptions;
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

// Formulas and named ranges refer to a sheet by this name. It is stored as given, with no test for
// duplicates.
bool xWorkbook::xWorksheet::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_sName = TextAttr(pData, u"SS:NAME");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Worksheet");
    AddNotEmptyAttr(acc, u"ss:Name", m_sName);
    return WriteContent(acc, u"Worksheet");
}

// ---- Table

_XML2Tag* xWorkbook::xWorksheet::xTable::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // Columns and rows go to separate lists. Each list follows the file, while the order of
    // columns relative to rows is not recorded.
    if (IsTag(pszName, u"Column"))
        return AppendNew(m_arColumns);
    if (IsTag(pszName, u"Row"))
        return AppendNew(m_arRows);
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

// The expanded counts are the declared extent, taken from the file and not counted. After three
// rows are appended to a table read with a row count of 10, the field still says 10 until the
// caller sets 13.
bool xWorkbook::xWorksheet::xTable::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_nExpandedColumnCount = NumberAttr(pData, u"SS:EXPANDEDCOLUMNCOUNT");
    m_nExpandedRowCount = NumberAttr(pData, u"SS:EXPANDEDROWCOUNT");
    m_nFullColumns = NumberAttr(pData, u"X:FULLCOLUMNS");
    m_nFullRows = NumberAttr(pData, u"X:FULLROWS");
    m_sStyleID = TextAttr(pData, u"SS:STYLEID");
    m_nDefaultRowHeight = NumberAttr(pData, u"SS:DEFAULTROWHEIGHT");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

// Excel refuses a table with more rows or columns than the expanded counts declare, so they must
// be up to date before this is called.
BXMLResult xWorkbook::xWorksheet::xTable::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Table");
    AddNumberAttr(acc, u"ss:ExpandedColumnCount", m_nExpandedColumnCount);
    AddNumberAttr(acc, u"ss:ExpandedRowCount", m_nExpandedRowCount);
    AddNumberAttr(acc, u"x:FullColumns", m_nFullColumns);
    AddNumberAttr(acc, u"x:FullRows", m_nFullRows);
    AddNotEmptyAttr(acc, u"ss:StyleID", m_sStyleID);
    AddNumberAttr(acc, u"ss:DefaultRowHeight", m_nDefaultRowHeight);
    return WriteContent(acc, u"Table");
}

// ---- Column

bool xWorkbook::xWorksheet::xTable::xColumn::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    // ss:Index is the 1-based column of the entry, given when columns were skipped; an entry
    // without one follows its predecessor. Three entries with no index, 4 and no index describe
    // columns 1, 4 and 5, so the place in m_arColumns is not the column number.
    m_sStyleID = TextAttr(pData, u"SS:STYLEID");
    m_sAutoFitWidth = TextAttr(pData, u"SS:AUTOFITWIDTH");
    m_sWidth = TextAttr(pData, u"SS:WIDTH");
    m_sIndex = TextAttr(pData, u"SS:INDEX");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xTable::xColumn::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Column");
    AddNotEmptyAttr(acc, u"ss:StyleID", m_sStyleID);
    AddNotEmptyAttr(acc, u"ss:AutoFitWidth", m_sAutoFitWidth);
    AddNotEmptyAttr(acc, u"ss:Width", m_sWidth);
    AddNotEmptyAttr(acc, u"ss:Index", m_sIndex);
    return WriteContent(acc, u"Column");
}

// ---- Row

_XML2Tag* xWorkbook::xWorksheet::xTable::xRow::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // Cells are appended as they occur. Empty cells may be absent from the file, so a cell's place
    // in the list can differ from its column.
    if (IsTag(pszName, u"Cell"))
        return AppendNew(m_arCell);
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

bool xWorkbook::xWorksheet::xTable::xRow::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_sAutoFitHeight = TextAttr(pData, u"SS:AUTOFITHEIGHT");
    m_sStyleID = TextAttr(pData, u"SS:STYLEID");
    m_sHeight = TextAttr(pData, u"SS:HEIGHT");
    // Rows go through the row class's handler; calling HTMLExcelTag directly, as the plain
    // elements do, would bypass it.
    return HTMLExcelRowTag::OnOpenTag(pszName, pData);
}

// ss:AutoFitHeight says whether Excel may fit the row to its text, so a height meant to be fixed
// should go with 0 there.
BXMLResult xWorkbook::xWorksheet::xTable::xRow::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Row");
    AddNotEmptyAttr(acc, u"ss:AutoFitHeight", m_sAutoFitHeight);
    AddNotEmptyAttr(acc, u"ss:StyleID", m_sStyleID);
    AddNotEmptyAttr(acc, u"ss:Height", m_sHeight);
    return WriteContent(acc, u"Row");
}

// ---- Cell

_XML2Tag* xWorkbook::xWorksheet::xTable::xRow::xCell::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // Plain text arrives in Data and formatted text in ss_Data. They go to different lists, so
    // code that wants a cell's text has to look in both.
    if (IsTag(pszName, u"NamedCell"))
        return &m_NamedCell;
    if (IsTag(pszName, u"Data"))
        return AppendNew(m_arData);
    if (IsTag(pszName, u"ss_Data"))
        return AppendNew(m_arRichData);
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

// The merge counts are the cells added to this one, not the total. A cell with index 2 and
// MergeAcross 2 covers columns 2 to 4, and a following cell without an index stands in column 5.
bool xWorkbook::xWorksheet::xTable::xRow::xCell::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_nMergeAcross = NumberAttr(pData, u"SS:MERGEACROSS");
    m_nMergeDown = NumberAttr(pData, u"SS:MERGEDOWN");
    m_sStyleID = TextAttr(pData, u"SS:STYLEID");
    // Relative references in the formula, such as R[-1]C, depend on the cell's position, so a
    // moved cell means something else with the same text. The value is kept apart, in the Data
    // child.
    m_sFormula = TextAttr(pData, u"SS:FORMULA");
    m_nIndex = NumberAttr(pData, u"SS:INDEX");
    return HTMLExcelCellTag::OnOpenTag(pszName, pData);
}

// Index and merge counts are written as stored, so they have to agree with the neighbours: a cell
// must not begin inside the area covered by the one before it.
BXMLResult xWorkbook::xWorksheet::xTable::xRow::xCell::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Cell");
    AddNumberAttr(acc, u"ss:MergeAcross", m_nMergeAcross);
    AddNumberAttr(acc, u"ss:MergeDown", m_nMergeDown);
    AddNotEmptyAttr(acc, u"ss:StyleID", m_sStyleID);
    AddNotEmptyAttr(acc, u"ss:Formula", m_sFormula);
    AddNumberAttr(acc, u"ss:Index", m_nIndex);
    return WriteContent(acc, u"Cell");
}

// ---- Data

bool xWorkbook::xWorksheet::xTable::xRow::xCell::xData::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    // ss:Type decides how the text is understood: 007 remains 007 as a String but is 7 as a
    // Number. Whoever replaces the content has to keep the type fitting.
    m_sType = TextAttr(pData, u"SS:TYPE");
    m_nTicked = NumberAttr(pData, u"X:TICKED");
    return HTMLExcelDataTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xTable::xRow::xCell::xData::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Data");
    AddNotEmptyAttr(acc, u"ss:Type", m_sType);
    AddNumberAttr(acc, u"x:Ticked", m_nTicked);
    return WriteContent(acc, u"Data");
}

// ---- ss_Data

_XML2Tag* xWorkbook::xWorksheet::xTable::xRow::xCell::xss_Data::CreateTagObject(LPCTSTR pszName,
                                                                                _XMLData* pData) {
    // A Font element is one run of characters with its own formatting, so the runs are listed in
    // the order of the text.
    if (IsTag(pszName, u"Font"))
        return AppendNew(m_arFont);
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

// The default namespace is kept because the formatting tags inside are HTML ones; written back by
// BuildXML, it lets them be read as such again.
bool xWorkbook::xWorksheet::xTable::xRow::xCell::xss_Data::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_sType = TextAttr(pData, u"SS:TYPE");
    m_sXmlns = TextAttr(pData, u"XMLNS");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

// The name has the same underscore spelling that xCell tests for, so the two places have to be
// changed together.
BXMLResult xWorkbook::xWorksheet::xTable::xRow::xCell::xss_Data::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"ss_Data");
    AddNotEmptyAttr(acc, u"ss:Type", m_sType);
    AddNotEmptyAttr(acc, u"xmlns", m_sXmlns);
    return WriteContent(acc, u"ss_Data");
}

// ---- Font

bool xWorkbook::xWorksheet::xTable::xRow::xCell::xss_Data::xFont::OnOpenTag(LPCTSTR pszName,
                                                                            _XMLData* pData) {
    // This class itself picks up just the colour, under the html: prefix; the tag then goes on to
    // the font handler of the base.
    m_sColor = TextAttr(pData, u"HTML:COLOR");
    return HTMLExcelFontTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xTable::xRow::xCell::xss_Data::xFont::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Font");
    AddNotEmptyAttr(acc, u"html:Color", m_sColor);
    return WriteContent(acc, u"Font");
}

// ---- NamedCell

bool xWorkbook::xWorksheet::xTable::xRow::xCell::xNamedCell::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    // Repeats the ss:Name of a NamedRange that includes this cell. It is a text reference, not
    // checked against the workbook's list.
    m_sName = TextAttr(pData, u"SS:NAME");
    return HTMLExcelNamedTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xTable::xRow::xCell::xNamedCell::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"NamedCell");
    AddNotEmptyAttr(acc, u"ss:Name", m_sName);
    return WriteContent(acc, u"NamedCell");
}

// ---- WorksheetOptions

_XML2Tag* xWorkbook::xWorksheet::xWorksheetOptions::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    // Some of these are switches expressed by the element itself: FitToPage or Selected is empty
    // and takes effect by being present. PageSetup, Print and Panes hold further elements.
    if (IsTag(pszName, u"PageSetup"))
        return &m_PageSetup;
    if (IsTag(pszName, u"Unsynced"))
        return &m_Unsynced;
    if (IsTag(pszName, u"FitToPage"))
        return &m_FitToPage;
    if (IsTag(pszName, u"Print"))
        return &m_Print;
    if (IsTag(pszName, u"Zoom"))
        return &m_Zoom;
    if (IsTag(pszName, u"Selected"))
        return &m_Selected;
    if (IsTag(pszName, u"TopRowVisible"))
        return &m_TopRowVisible;
    if (IsTag(pszName, u"Panes"))
        return &m_Panes;
    if (IsTag(pszName, u"ProtectObjects"))
        return &m_ProtectObjects;
    if (IsTag(pszName, u"ProtectScenarios"))
        return &m_ProtectScenarios;
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

// The settings are unprefixed elements in Excel's own namespace, so xmlns has to be read here and
// written again below.
bool xWorkbook::xWorksheet::xWorksheetOptions::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_sXmlns = TextAttr(pData, u"XMLNS");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xWorksheetOptions::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"WorksheetOptions");
    AddNotEmptyAttr(acc, u"xmlns", m_sXmlns);
    return WriteContent(acc, u"WorksheetOptions");
}

// ---- PageSetup

_XML2Tag* xWorkbook::xWorksheet::xWorksheetOptions::xPageSetup::CreateTagObject(LPCTSTR pszName,
                                                                                _XMLData* pData) {
    // Header and footer are two objects with one margin each, while the page margins are a single
    // element with an attribute for each side.
    if (IsTag(pszName, u"Header"))
        return &m_Header;
    if (IsTag(pszName, u"Footer"))
        return &m_Footer;
    if (IsTag(pszName, u"PageMargins"))
        return &m_PageMargins;
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xWorksheetOptions::xPageSetup::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"PageSetup");
    return WriteContent(acc, u"PageSetup");
}

// ---- PageMargins

bool xWorkbook::xWorksheet::xWorksheetOptions::xPageSetup::xPageMargins::OnOpenTag(LPCTSTR pszName,
                                                                                   _XMLData* pData) {
    // Margins are in inches and stay text, so 0.75 comes back exactly. The prefix here is x:, not
    // the ss: of the table part.
    m_sBottom = TextAttr(pData, u"X:BOTTOM");
    m_sLeft = TextAttr(pData, u"X:LEFT");
    m_sRight = TextAttr(pData, u"X:RIGHT");
    m_sTop = TextAttr(pData, u"X:TOP");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

// A side left empty is omitted and not written as zero, which leaves that margin to the default of
// the program that opens the file.
BXMLResult xWorkbook::xWorksheet::xWorksheetOptions::xPageSetup::xPageMargins::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"PageMargins");
    AddNotEmptyAttr(acc, u"x:Bottom", m_sBottom);
    AddNotEmptyAttr(acc, u"x:Left", m_sLeft);
    AddNotEmptyAttr(acc, u"x:Right", m_sRight);
    AddNotEmptyAttr(acc, u"x:Top", m_sTop);
    return WriteContent(acc, u"PageMargins");
}

// ---- Print

_XML2Tag* xWorkbook::xWorksheet::xWorksheetOptions::xPrint::CreateTagObject(LPCTSTR pszName,
                                                                            _XMLData* pData) {
    // Scale applies when the sheet is not fitted to pages, FitHeight when FitToPage is present in
    // the sheet options. The objects are independent, so nothing here keeps these settings
    // consistent.
    if (IsTag(pszName, u"FitHeight"))
        return &m_FitHeight;
    if (IsTag(pszName, u"ValidPrinterInfo"))
        return &m_ValidPrinterInfo;
    if (IsTag(pszName, u"PaperSizeIndex"))
        return &m_PaperSizeIndex;
    if (IsTag(pszName, u"Scale"))
        return &m_Scale;
    if (IsTag(pszName, u"HorizontalResolution"))
        return &m_HorizontalResolution;
    if (IsTag(pszName, u"VerticalResolution"))
        return &m_VerticalResolution;
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xWorksheetOptions::xPrint::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Print");
    return WriteContent(acc, u"Print");
}

// ---- Panes

_XML2Tag* xWorkbook::xWorksheet::xWorksheetOptions::xPanes::CreateTagObject(LPCTSTR pszName,
                                                                            _XMLData* pData) {
    // A split or frozen window has several panes with an active cell each, hence a list.
    if (IsTag(pszName, u"Pane"))
        return AppendNew(m_arPane);
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xWorksheetOptions::xPanes::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Panes");
    return WriteContent(acc, u"Panes");
}

// ---- Pane

_XML2Tag* xWorkbook::xWorksheet::xWorksheetOptions::xPanes::xPane::CreateTagObject(LPCTSTR pszName,
                                                                                   _XMLData* pData) {
    // Number tells which part of the window the pane is, whatever its place in the list: 3 is the
    // upper left one, which is also the pane of an unsplit window.
    if (IsTag(pszName, u"Number"))
        return &m_Number;
    if (IsTag(pszName, u"ActiveRow"))
        return &m_ActiveRow;
    if (IsTag(pszName, u"ActiveCol"))
        return &m_ActiveCol;
    if (IsTag(pszName, u"RangeSelection"))
        return &m_RangeSelection;
    return HTMLExcelTag::CreateTagObject(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xWorksheetOptions::xPanes::xPane::BuildXML(CAccStringT& acc) {
    OpenTag(acc, u"Pane");
    return WriteContent(acc, u"Pane");
}

// ---- Header, Footer

bool xWorkbook::xWorksheet::xWorksheetOptions::xPageSetup::xMargin::OnOpenTag(LPCTSTR pszName,
                                                                              _XMLData* pData) {
    // Serves headers and footers alike. The name passed in is not stored, as the object holds its
    // own in m_pszName.
    m_sMargin = TextAttr(pData, u"X:MARGIN");
    return HTMLExcelTag::OnOpenTag(pszName, pData);
}

BXMLResult xWorkbook::xWorksheet::xWorksheetOptions::xPageSetup::xMargin::BuildXML(CAccStringT& acc) {
    // m_pszName has to be the name under which xPageSetup returns this object, otherwise a
    // header's margin would be written as the footer's.
    OpenTag(acc, m_pszName);
    AddNotEmptyAttr(acc, u"x:Margin", m_sMargin);
    return WriteContent(acc, m_pszName);
}
