// Writes the fuzz targets' seed corpora with the project's own writers: FuzzSeeds <corpus folder>
// gives <corpus folder>/<target>/<seed>. Run again after a writer changes and commit what differs.
#include "pelmarlib/app/CxNdxFile.h"
#include "pelmarlib/config/XmlBoundClasses.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CSSFile.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/file/CMemFile.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/storage/COleStreamFile.h"
#include "platform/win/controls/RichEditRtf.h"
#include "platform/win/shell/ShellLink.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path g_root;

void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(g_root / target);
    std::ofstream(g_root / target / name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf8(const CString& text) {
    return text.ToUtf8();
}

std::string Utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// What an archive stores, as bytes.
template <typename Store> std::string Archived(Store store) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        store(ar);
        ar.Close();
    }
    const UINT n = static_cast<UINT>(mem.GetLength());
    BYTE* p = mem.Detach();
    std::string bytes(reinterpret_cast<const char*>(p), n);
    std::free(p);
    return bytes;
}

std::string Length16(const std::string& part) {
    return std::string{static_cast<char>(part.size() & 0xFF), static_cast<char>(part.size() >> 8)} + part;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string StoredStream(const CString& path, LPCTSTR name) {
    CSSFile file;
    COleStreamFile stream;
    if (!file.OpenSSFile(path, STGM_READ | STGM_SHARE_EXCLUSIVE) ||
        !file.OpenStream(name, stream, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return {};
    std::string bytes(static_cast<size_t>(stream.GetLength()), '\0');
    bytes.resize(stream.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

void LangCacheSeeds() {
    const std::string target = "CLangCacheFuzz";
    CMapStringToString dictionary(10);
    dictionary.SetAt(u"Файл", u"File");
    dictionary.SetAt(u"Ошибка открытия файла", u"The file cannot be opened");
    dictionary.SetAt(u"Клиент %s", u"Client %s");
    CMapStringToString empty(10);
    const COleDateTime date(2026, 12, 17, 11, 30, 0);
    const std::string header = Archived([&](CArchive& ar) { ar << LONG(2) << date << LONG(1033); });
    const std::string data = Archived([&](CArchive& ar) { dictionary.Serialize(ar); });
    const std::string none = Archived([&](CArchive& ar) { empty.Serialize(ar); });
    Put(target, "framed", std::string(1, '\0') + Length16(header) + data);
    Put(target, "framed-empty", std::string(1, '\0') + Length16(header) + none);
    Put(target, "version1", std::string(1, '\x01') + Length16(header) + data);

    // A whole file as the language cache writes it, and its blocks as stored.
    const fs::path file = fs::temp_directory_path() / ("fuzz-seed-" + std::to_string(::getpid()) + ".xlng");
    fs::remove(file);
    const CString path(platform::FromNativePath(file.string()));
    {
        CxNdxFile ndx;
        if (!ndx.Open(path, FALSE, FALSE))
            std::exit(1);
        CArchive* pData = ndx.OpenArchive(u"Data", FALSE, TRUE, 5);
        dictionary.Serialize(*pData);
        ndx.CloseArchive();
        CArchive* pHeader = ndx.OpenArchive(u"Header", FALSE, FALSE, 0);
        *pHeader << LONG(2) << date << LONG(1033);
        ndx.CloseArchive();
        ndx.Close();
    }
    Put(target, "stored",
        std::string(1, '\x02') + Length16(StoredStream(path, u"Header")) + StoredStream(path, u"Data"));
    Put(target, "file", std::string(1, '\x80') + ReadFile(file));
    fs::remove(file);
}

void ShellLinkSeeds() {
    platform::ShellLinkData link;
    link.localPath = u"C:\\Program Files\\Tandor2\\tandor2.exe";
    Put("ShellLinkFuzz", "local", platform::WriteShellLink(link));
    link.description = u"Регистр";
    link.workingDir = u"C:\\Program Files\\Tandor2";
    link.arguments = u"/lang 1049 \"C:\\Data\\a b.cfg\"";
    link.iconLocation = u"C:\\Program Files\\Tandor2\\tandor2.exe";
    link.relativePath = u".\\tandor2.exe";
    link.iconIndex = 2;
    link.showCmd = 3;
    link.hotkey = 0x0654;
    Put("ShellLinkFuzz", "strings", platform::WriteShellLink(link));
    platform::ShellLinkData bare;
    bare.arguments = u"--help";
    Put("ShellLinkFuzz", "no-path", platform::WriteShellLink(bare));
}

void RtfSeeds() {
    using namespace platform::controls::rtf;
    Document doc;
    doc.paragraphs[0].runs.push_back({u"Plain ", {}});
    CharFormat bold;
    bold.bold = true;
    bold.hasColor = true;
    bold.color = 0x0000FF;
    doc.paragraphs[0].runs.push_back({u"bold red", bold});
    Paragraph second;
    second.format.align = 3;
    second.format.startIndent = 360;
    second.format.offset = -180;
    CharFormat other;
    other.italic = true;
    other.underline = true;
    other.strike = true;
    other.face = u"Courier New";
    other.halfPoints = 24;
    other.hasBack = true;
    other.back = 0x00FFFF;
    second.runs.push_back({u"Кириллица и ☃ {скобки} \\", other});
    doc.paragraphs.push_back(second);
    Put("RichEditRtfFuzz", "formats", Write(doc, u"Tahoma"));
    Put("RichEditRtfFuzz", "empty", Write(Document{}, u"Tahoma"));
}

void XmlSeeds() {
    _baseLanguage lang;
    lang.set_Name(u"en");
    lang.set_Title(u"English");
    lang.set_Author(u"Tandor2");
    lang.set_Desc(u"<quotes> & \"marks\"");
    lang.set_CodePage(1252);
    lang.set_BuildID(7);
    for (const auto& [i, o, s] : {std::tuple{u"1", u"Файл", u"File"}, {u"2", u"Клиент", u"Client & co"}}) {
        _DicData* entry = lang.m_Dic.AddNew();
        entry->set_I(i);
        entry->set_O(o);
        entry->set_S(s);
    }
    CAccStringT acc;
    lang.BuildXML(acc, u"");
    const std::string language = Utf8(CString(acc.GetString(), acc.GetLength()));
    const std::string document =
        "<?xml version='1.0'?>\n<DOC>\n<MAP><ITEM Name='a' Value='1'/><XML:MAP:CHANGE Name='a'/>"
        "<XML:MAP:REMOVE Name='b'/></MAP>\n<LIST><E I='1' O='x' S='y'/><E I='2'/></LIST>\n"
        "<PAIRS><S S='k'>value &amp; more</S></PAIRS>\n"
        "<ENUM><Item id='1' Title='t' Req NoSQLMap Group='2'/></ENUM>\n<![CDATA[<raw>]]><!-- note "
        "-->\n</DOC>\n";
    for (const char* target : {"XML2ParserFuzz", "xmlTagRootFuzz"}) {
        Put(target, "language", language);
        Put(target, "document", document);
    }
}

void HtmlSeeds() {
    // The drawer reads its markup as UTF-16 little-endian.
    Put("HtmlDrawerFuzz", "text",
        Utf16(u"<b>Bold</b> <i>italic</i> <u>under</u> <s>strike</s><br>"
              u"<font color='#FF0000' size='+1' face='Tahoma'>font</font>&nbsp;&amp;&lt;&#169;"));
    Put("HtmlDrawerFuzz", "table",
        Utf16(
            u"<table border=1 cellpadding=2 cellspacing=1 width=100%><tr><td colspan=2 bgcolor=#EEEEEE>"
            u"head</td></tr><tr><td width=30 align=right>1</td><td valign=top><a href='x'>link</a></td></tr>"
            u"</table><hr size=2 width=50%><center>middle</center><p align=right>right</p>"));
    Put("HtmlDrawerFuzz", "lists",
        Utf16(u"<ul><li>one</li><li>two<ol><li>nested</li></ol></li></ul><h1>Title</h1>"
              u"<span class='x' style='color: blue'>span</span><sub>2</sub><sup>3</sup>"));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: FuzzSeeds <corpus folder>\n");
        return 2;
    }
    g_root = argv[1];
    LangCacheSeeds();
    ShellLinkSeeds();
    RtfSeeds();
    XmlSeeds();
    HtmlSeeds();
    return 0;
}
