/*
 * Models a SpreadsheetML workbook as a tree of C++ objects that is filled while the XML is read
 * and turned back into XML afterwards. On the way in, CreateTagObject supplies the object for a
 * child element and OnOpenTag takes the element's attributes; on the way out, BuildXML adds to the
 * string handed down by reference. A class overrides the first only if it declares children and
 * the second only if it has attribute fields. Elements holding nothing but text derive from
 * HTMLExcelTextTag and just pass it their name. Styles, sheet names and named ranges refer to each
 * other by text, not by pointer.
 */
#pragma once
// The SpreadsheetML workbook as the program's templates use it: one class per element, nested as
// the elements are. A child that occurs once is a member of its parent; one that repeats is
// appended to an owning array. Any element not known here stops the reading. Attributes not listed
// are dropped on reading; text attributes keep the value as written, number attributes its leading
// integer. The rich-text data element "ss:Data" is "ss_Data" here (the converter renames it).

#include "pelmarlib/core/CxArray.h"
#include "tandor2/exchange/HTMLExcelTag.h"

// The nesting of the classes is also their scope, so equal names can stand for different elements:
// xStyles::xStyle::xFont describes a cell style, while the xFont inside xss_Data describes a run
// of text within one cell. Qualify the name when using either from outside.
class xWorkbook : public HTMLExcelTag {
public:
    class xDocumentProperties : public HTMLExcelTag {
    public:
        // The default constructor fixes the element name, so the parent can hold the object by
        // value without any set-up. The text structs further down follow the same pattern.
        struct xAuthor : HTMLExcelTextTag {
            xAuthor() : HTMLExcelTextTag(u"Author") {}
        };
        struct xLastAuthor : HTMLExcelTextTag {
            xLastAuthor() : HTMLExcelTextTag(u"LastAuthor") {}
        };
        struct xLastPrinted : HTMLExcelTextTag {
            xLastPrinted() : HTMLExcelTextTag(u"LastPrinted") {}
        };
        struct xCreated : HTMLExcelTextTag {
            xCreated() : HTMLExcelTextTag(u"Created") {}
        };
        struct xLastSaved : HTMLExcelTextTag {
            xLastSaved() : HTMLExcelTextTag(u"LastSaved") {}
        };
        struct xCompany : HTMLExcelTextTag {
            xCompany() : HTMLExcelTextTag(u"Company") {}
        };
        struct xVersion : HTMLExcelTextTag {
            xVersion() : HTMLExcelTextTag(u"Version") {}
        };

        // A child that occurs once is a member, so the pointer given out for it points into this
        // object. The caller must not delete it, and it lasts no longer than the parent does.
        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
        // The string is passed by reference so that parent and children can write into the same
        // one. The order of the calls therefore decides the order of the elements in the result.
        BXMLResult BuildXML(CAccStringT& acc) override;

        // SpreadsheetML declares a namespace on this section itself, apart from those on the
        // workbook element, so the section keeps its own copy of the value.
        CString m_sXmlns;
        // The children exist as objects from the start, whether or not the input had the elements.
        // That a member is there says nothing about whether its element was read.
        xAuthor m_Author;
        xLastAuthor m_LastAuthor;
        xLastPrinted m_LastPrinted;
        xCreated m_Created;
        xLastSaved m_LastSaved;
        xCompany m_Company;
        xVersion m_Version;
    };

    class xOfficeDocumentSettings : public HTMLExcelTag {
    public:
        struct xAllowPNG : HTMLExcelTextTag {
            xAllowPNG() : HTMLExcelTextTag(u"AllowPNG") {}
        };

        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
        BXMLResult BuildXML(CAccStringT& acc) override;

        CString m_sXmlns;
        xAllowPNG m_AllowPNG;
    };

    class xExcelWorkbook : public HTMLExcelTag {
    public:
        // In SpreadsheetML this element is a switch: its presence turns the R1C1 style on and it
        // normally has no text. An empty text is therefore not the same as an absent element.
        struct xRefModeR1C1 : HTMLExcelTextTag {
            xRefModeR1C1() : HTMLExcelTextTag(u"RefModeR1C1") {}
        };
        struct xWindowHeight : HTMLExcelTextTag {
            xWindowHeight() : HTMLExcelTextTag(u"WindowHeight") {}
        };
        struct xWindowWidth : HTMLExcelTextTag {
            xWindowWidth() : HTMLExcelTextTag(u"WindowWidth") {}
        };
        struct xWindowTopX : HTMLExcelTextTag {
            xWindowTopX() : HTMLExcelTextTag(u"WindowTopX") {}
        };
        struct xWindowTopY : HTMLExcelTextTag {
            xWindowTopY() : HTMLExcelTextTag(u"WindowTopY") {}
        };
        // This and ProtectWindows cover the workbook as a whole; the protection of a single
        // sheet's contents is held in that sheet's xWorksheetOptions.
        struct xProtectStructure : HTMLExcelTextTag {
            xProtectStructure() : HTMLExcelTextTag(u"ProtectStructure") {}
        };
        struct xProtectWindows : HTMLExcelTextTag {
            xProtectWindows() : HTMLExcelTextTag(u"ProtectWindows") {}
        };

        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
        BXMLResult BuildXML(CAccStringT& acc) override;

        CString m_sXmlns;
        xRefModeR1C1 m_RefModeR1C1;
        xWindowHeight m_WindowHeight;
        xWindowWidth m_WindowWidth;
        xWindowTopX m_WindowTopX;
        xWindowTopY m_WindowTopY;
        xProtectStructure m_ProtectStructure;
        xProtectWindows m_ProtectWindows;
    };

    // Cells, rows, columns and tables name a style through their m_sStyleID. Nothing but the text
    // links them, so changing or removing a style's m_sID means changing each m_sStyleID, and each
    // m_sParent, that holds the same text.
    class xStyles : public HTMLExcelTag {
    public:
        class xStyle : public HTMLExcelTag {
        public:
            class xAlignment : public HTMLExcelTag {
            public:
                bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                CString m_sVertical;
                CString m_sHorizontal;
                // An attribute written as 0 and an attribute left out both end as 0, so the two
                // cannot be told apart after reading.
                int m_nWrapText = 0;
            };
            class xFont : public HTMLExcelTag {
            public:
                bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                CString m_sFontName;
                CString m_sFamily;
                // Text rather than a number, so a size such as 10.5 keeps its fraction; read as a
                // leading integer it would become 10.
                CString m_sSize;
                CString m_sColor;
                CString m_sBold;
            };
            class xBorders : public HTMLExcelTag {
            public:
                class xBorder : public HTMLExcelTag {
                public:
                    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                    BXMLResult BuildXML(CAccStringT& acc) override;

                    CString m_sPosition;
                    CString m_sLineStyle;
                    CString m_sWeight;
                };

                _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                // Borders stand in the order they were read. Which side one belongs to is told by
                // its m_sPosition, not by its index, so look for the position instead of assuming
                // a fixed order.
                CxObjArray<xBorder*> m_arBorder;
            };
            class xInterior : public HTMLExcelTag {
            public:
                bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                CString m_sColor;
                CString m_sPattern;
            };
            class xNumberFormat : public HTMLExcelTag {
            public:
                bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                // Holds either a format code or one of the format names SpreadsheetML knows, such
                // as Short Date, so do not parse it as a code without checking.
                CString m_sFormat;
            };
            struct xProtection : HTMLExcelTextTag {
                xProtection() : HTMLExcelTextTag(u"Protection") {}
            };

            _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
            bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
            BXMLResult BuildXML(CAccStringT& acc) override;

            CString m_sID;
            // Holds the m_sID of another style, from which SpreadsheetML takes the settings this
            // one leaves out. An empty member here can therefore still have a value in effect
            // through the parent.
            CString m_sParent;
            xAlignment m_Alignment;
            xFont m_Font;
            xBorders m_Borders;
            xInterior m_Interior;
            xNumberFormat m_NumberFormat;
            xProtection m_Protection;
        };

        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
        BXMLResult BuildXML(CAccStringT& acc) override;

        CxObjArray<xStyle*> m_arStyle;
    };

    class xNames : public HTMLExcelTag {
    public:
        class xNamedRange : public HTMLExcelTag {
        public:
            bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
            BXMLResult BuildXML(CAccStringT& acc) override;

            CString m_sName;
            // The range is plain text that includes the sheet's name. It does not follow when a
            // sheet is renamed or rows are inserted, so code that does either has to rewrite it.
            CString m_sRefersTo;
        };

        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
        BXMLResult BuildXML(CAccStringT& acc) override;

        CxObjArray<xNamedRange*> m_arNamedRange;
    };

    class xWorksheet : public HTMLExcelTag {
    public:
        class xTable : public HTMLExcelTag {
        public:
            class xColumn : public HTMLExcelTag {
            public:
                bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                CString m_sStyleID;
                CString m_sAutoFitWidth;
                CString m_sWidth;
                // SpreadsheetML counts columns from 1 and lets a column without an index follow
                // the one before it. If the first column has none and the second has 4, entry 1 of
                // m_arColumns describes sheet column 4, so an array position is not a column
                // number.
                CString m_sIndex;
            };

            class xRow : public HTMLExcelRowTag {
            public:
                class xCell : public HTMLExcelCellTag {
                public:
                    class xData : public HTMLExcelDataTag {
                    public:
                        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                        BXMLResult BuildXML(CAccStringT& acc) override;

                        // The type is stored apart from the text, and Excel goes by the type: 12
                        // marked String stays text, while 12 marked Number can be calculated with.
                        // Code that puts in a new text must see that the type still fits it.
                        CString m_sType;
                        int m_nTicked = 0;
                    };
                    // Rich text is split into font runs, each with its own piece of text. Reading
                    // the whole text of such a cell means going through m_arFont in order.
                    class xss_Data : public HTMLExcelTag {
                    public:
                        class xFont : public HTMLExcelFontTag {
                        public:
                            bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                            BXMLResult BuildXML(CAccStringT& acc) override;

                            CString m_sColor;

                        protected:
                            // Lets code that knows only HTMLExcelFontTag get at the colour stored
                            // here. The result is a reference to the member, so it is valid only
                            // while this object lives.
                            const CString& HtmlColor() const override { return m_sColor; }
                        };

                        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
                        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                        BXMLResult BuildXML(CAccStringT& acc) override;

                        CString m_sType;
                        CString m_sXmlns;
                        CxObjArray<xFont*> m_arFont;
                    };
                    class xNamedCell : public HTMLExcelNamedTag {
                    public:
                        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                        BXMLResult BuildXML(CAccStringT& acc) override;

                        CString m_sName;

                    protected:
                        // Hands the name to code that works with the HTMLExcelNamedTag base; as a
                        // reference to m_sName it must not outlive this object.
                        const CString& CellName() const override { return m_sName; }
                    };

                    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
                    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                    BXMLResult BuildXML(CAccStringT& acc) override;

                    // Both merge values count the cells added beyond the cell itself. With 2
                    // across and 1 down the merged area is 3 columns by 2 rows, and 0 in both
                    // means a single cell.
                    int m_nMergeAcross = 0;
                    int m_nMergeDown = 0;
                    CString m_sStyleID;
                    // SpreadsheetML writes formulas in R1C1 notation, where RC[-1] means the cell
                    // to the left. A relative reference therefore stays right when the cell is
                    // copied to another row, but one to a fixed row does not adjust itself.
                    CString m_sFormula;
                    // Columns count from 1, which leaves 0 free for "no index given": the cell
                    // then follows the one before it. Cells with the indexes 0, 0, 5, 0 and no
                    // merging stand in columns 1, 2, 5 and 6. A merge moves the next cell on, so
                    // after a first cell with 2 across it stands in column 4.
                    int m_nIndex = 0;
                    // Plain and rich data go into separate arrays, so a reader of the cell's text
                    // has to look in both. The order between a plain and a rich entry is not
                    // recorded.
                    CxObjArray<xData*> m_arData;
                    CxObjArray<xss_Data*> m_arRichData;
                    xNamedCell m_NamedCell;

                protected:
                    // Gives the base class's callers the number of extra columns, so a cell's
                    // width in columns is this value plus one. The rows added by m_nMergeDown are
                    // not offered this way.
                    int MergeAcross() const override { return m_nMergeAcross; }
                };

                _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
                bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                CString m_sAutoFitHeight;
                CString m_sStyleID;
                // Kept as text so that a height such as 12.75 is not cut down to 12.
                CString m_sHeight;
                CxObjArray<xCell*> m_arCell;
            };

            _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
            bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
            BXMLResult BuildXML(CAccStringT& acc) override;

            // Excel refuses a table whose cells lie outside the expanded counts. The counts are
            // fields of their own and do not change when an array grows: a table with a row count
            // of 10 that gets 3 more rows at its end needs at least 13.
            int m_nExpandedColumnCount = 0;
            int m_nExpandedRowCount = 0;
            int m_nFullColumns = 0;
            int m_nFullRows = 0;
            CString m_sStyleID;
            int m_nDefaultRowHeight = 0;
            CxObjArray<xColumn*> m_arColumns;
            CxObjArray<xRow*> m_arRows;
        };

        class xWorksheetOptions : public HTMLExcelTag {
        public:
            class xPageSetup : public HTMLExcelTag {
            public:
                // Header and Footer: the margin only.
                class xMargin : public HTMLExcelTag {
                public:
                    // Header and footer differ only in their element name, so one class serves
                    // both and is told its name on construction. This is why it has no default
                    // constructor while the two structs below do.
                    explicit xMargin(LPCTSTR pszName) : m_pszName(pszName) {}
                    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                    BXMLResult BuildXML(CAccStringT& acc) override;

                    CString m_sMargin;

                private:
                    // Only the pointer is stored, not a copy of the text, so the string must live
                    // as long as the object. The literals passed by xHeader and xFooter last for
                    // the whole run; a name built in a temporary string would not.
                    LPCTSTR m_pszName;
                };
                struct xHeader : xMargin {
                    xHeader() : xMargin(u"Header") {}
                };
                struct xFooter : xMargin {
                    xFooter() : xMargin(u"Footer") {}
                };
                // The margins stay text because they are usually fractions, such as 0.75, which a
                // leading integer would reduce to 0.
                class xPageMargins : public HTMLExcelTag {
                public:
                    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
                    BXMLResult BuildXML(CAccStringT& acc) override;

                    CString m_sBottom;
                    CString m_sLeft;
                    CString m_sRight;
                    CString m_sTop;
                };

                _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                xHeader m_Header;
                xFooter m_Footer;
                xPageMargins m_PageMargins;
            };
            struct xUnsynced : HTMLExcelTextTag {
                xUnsynced() : HTMLExcelTextTag(u"Unsynced") {}
            };
            // Excel uses this switch to choose between fitting the print to a number of pages and
            // printing at a fixed scale, so it has to be considered together with m_FitHeight and
            // m_Scale in xPrint.
            struct xFitToPage : HTMLExcelTextTag {
                xFitToPage() : HTMLExcelTextTag(u"FitToPage") {}
            };
            class xPrint : public HTMLExcelTag {
            public:
                struct xFitHeight : HTMLExcelTextTag {
                    xFitHeight() : HTMLExcelTextTag(u"FitHeight") {}
                };
                struct xValidPrinterInfo : HTMLExcelTextTag {
                    xValidPrinterInfo() : HTMLExcelTextTag(u"ValidPrinterInfo") {}
                };
                struct xPaperSizeIndex : HTMLExcelTextTag {
                    xPaperSizeIndex() : HTMLExcelTextTag(u"PaperSizeIndex") {}
                };
                struct xScale : HTMLExcelTextTag {
                    xScale() : HTMLExcelTextTag(u"Scale") {}
                };
                struct xHorizontalResolution : HTMLExcelTextTag {
                    xHorizontalResolution() : HTMLExcelTextTag(u"HorizontalResolution") {}
                };
                struct xVerticalResolution : HTMLExcelTextTag {
                    xVerticalResolution() : HTMLExcelTextTag(u"VerticalResolution") {}
                };

                _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                xFitHeight m_FitHeight;
                xValidPrinterInfo m_ValidPrinterInfo;
                xPaperSizeIndex m_PaperSizeIndex;
                xScale m_Scale;
                xHorizontalResolution m_HorizontalResolution;
                xVerticalResolution m_VerticalResolution;
            };
            // The zoom on the screen; the scale used on paper is xPrint::xScale, and the two are
            // independent.
            struct xZoom : HTMLExcelTextTag {
                xZoom() : HTMLExcelTextTag(u"Zoom") {}
            };
            struct xSelected : HTMLExcelTextTag {
                xSelected() : HTMLExcelTextTag(u"Selected") {}
            };
            struct xTopRowVisible : HTMLExcelTextTag {
                xTopRowVisible() : HTMLExcelTextTag(u"TopRowVisible") {}
            };
            class xPanes : public HTMLExcelTag {
            public:
                // ActiveRow and ActiveCol count from 0, while RangeSelection is R1C1 text that
                // counts from 1. An active row of 3 and column of 2 is thus the cell R4C3, so
                // convert before comparing them.
                class xPane : public HTMLExcelTag {
                public:
                    struct xNumber : HTMLExcelTextTag {
                        xNumber() : HTMLExcelTextTag(u"Number") {}
                    };
                    struct xActiveRow : HTMLExcelTextTag {
                        xActiveRow() : HTMLExcelTextTag(u"ActiveRow") {}
                    };
                    struct xActiveCol : HTMLExcelTextTag {
                        xActiveCol() : HTMLExcelTextTag(u"ActiveCol") {}
                    };
                    struct xRangeSelection : HTMLExcelTextTag {
                        xRangeSelection() : HTMLExcelTextTag(u"RangeSelection") {}
                    };

                    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
                    BXMLResult BuildXML(CAccStringT& acc) override;

                    xNumber m_Number;
                    xActiveRow m_ActiveRow;
                    xActiveCol m_ActiveCol;
                    xRangeSelection m_RangeSelection;
                };

                _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
                BXMLResult BuildXML(CAccStringT& acc) override;

                // A pane is identified by its m_Number, so its place in the array should not be
                // taken for that number.
                CxObjArray<xPane*> m_arPane;
            };
            struct xProtectObjects : HTMLExcelTextTag {
                xProtectObjects() : HTMLExcelTextTag(u"ProtectObjects") {}
            };
            struct xProtectScenarios : HTMLExcelTextTag {
                xProtectScenarios() : HTMLExcelTextTag(u"ProtectScenarios") {}
            };

            _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
            bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
            BXMLResult BuildXML(CAccStringT& acc) override;

            CString m_sXmlns;
            xPageSetup m_PageSetup;
            xUnsynced m_Unsynced;
            xFitToPage m_FitToPage;
            xPrint m_Print;
            xZoom m_Zoom;
            xSelected m_Selected;
            xTopRowVisible m_TopRowVisible;
            xPanes m_Panes;
            xProtectObjects m_ProtectObjects;
            xProtectScenarios m_ProtectScenarios;
        };

        _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
        BXMLResult BuildXML(CAccStringT& acc) override;

        // Formulas on other sheets and the named ranges refer to the sheet by this text. Renaming
        // it means rewriting those references as well.
        CString m_sName;
        xTable m_Table;
        xWorksheetOptions m_WorksheetOptions;
    };

    // "WORKBOOK" is answered with the workbook itself: it is the reader's root processor too.
    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
    BXMLResult BuildXML(CAccStringT& acc) override;

    // Each of these declares the meaning of a prefix, or of names without one. A prefix used in
    // the XML without its declaration makes a namespace-aware reader such as Excel reject the
    // document.
    CString m_sXmlns;
    CString m_sXmlnsO;
    CString m_sXmlnsX;
    CString m_sXmlnsSS;
    CString m_sXmlnsHtml;
    // The members stand in the order in which SpreadsheetML places the sections, with the styles
    // ahead of the worksheets whose cells refer to them.
    xDocumentProperties m_DocumentProperties;
    xOfficeDocumentSettings m_OfficeDocumentSettings;
    xExcelWorkbook m_ExcelWorkbook;
    xStyles m_Styles;
    xNames m_Names;
    // The array owns its sheets, so a pointer taken from it must not be deleted separately. The
    // order is that of the elements in the file, which Excel shows as the order of the sheet tabs.
    CxObjArray<xWorksheet*> m_arWorksheet;
};
