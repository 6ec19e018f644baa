// Writes the fuzz targets' seed corpora with the project's own writers: FuzzSeeds <corpus folder>
// gives <corpus folder>/<target>/<seed>. Run again after a writer changes and commit what differs.
#include "dbcore/backup/CBackupStdFile.h"
#include "dbcore/backup/PackageSignature.h"
#include "dbcore/connect/PasswordProtection.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "pelmarlib/app/CxNdxFile.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CXMLSign.h"
#include "pelmarlib/config/TrTexts.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/config/XmlBoundClasses.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CSSFile.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/file/CMemFile.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/storage/COleStreamFile.h"
#include "platform/base/string/CodePage.h"
#include "platform/win/controls/RichEditRtf.h"
#include "platform/win/shell/ShellLink.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/exchange/CSQLRestoreWizard_Converter_Tandor1.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/dbcore/backup/RestoreTestSupport.h"
#include "tests/tandor2/exchange/WorkbookTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The corpus folder from the command line. main sets it before the first seed function runs, and
// Put reads it for each file it writes.
fs::path g_root;

// Makes the target's folder when it is missing and replaces a seed of the same name, so a second
// run overwrites the first. It removes nothing: a seed that has been renamed here leaves its old
// file in the corpus. Binary mode keeps line feeds and zero bytes as they are.
void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(g_root / target);
    std::ofstream(g_root / target / name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf8(const CString& text) {
    return text.ToUtf8();
}

// Splits each UTF-16 unit into two bytes, the low one first: U+0424 becomes 24 04. No byte-order
// mark is added, so a seed that needs one has U+FEFF as the first character of its text, as the
// "edited" seed of Dir3ConverterSeeds does.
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
        // Close flushes what the archive still buffers into the memory file; a length taken before
        // it could be short.
        ar.Close();
    }
    // The length has to be read before Detach, which takes the buffer away from the file and
    // leaves it empty.
    const UINT n = static_cast<UINT>(mem.GetLength());
    BYTE* p = mem.Detach();
    std::string bytes(reinterpret_cast<const char*>(p), n);
    // After Detach the block belongs to the caller. CMemFile allocates with the malloc family, so
    // it goes back through free and not delete.
    std::free(p);
    return bytes;
}

// Puts a two-byte length, low byte first, before a part: 300 bytes get the prefix 2C 01, an empty
// part gets 00 00. The part must be no longer than 65535 bytes, the most two bytes can tell.
std::string Length16(const std::string& part) {
    return std::string{static_cast<char>(part.size() & 0xFF), static_cast<char>(part.size() >> 8)} + part;
}

// Reads through the stream buffer, so white space is kept. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes one named stream out of a storage file without decoding it, so the seed has the bytes just
// as the writer left them. The file is opened for exclusive use, so its writer must have closed it
// first. A file or stream that does not open gives an empty string.
std::string StoredStream(const CString& path, LPCTSTR name) {
    CSSFile file;
    COleStreamFile stream;
    if (!file.OpenSSFile(path, STGM_READ | STGM_SHARE_EXCLUSIVE) ||
        !file.OpenStream(name, stream, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return {};
    std::string bytes(static_cast<size_t>(stream.GetLength()), '\0');
    // Read may deliver less than the length asked for; cutting to its result keeps the zero
    // filling out of the seed.
    bytes.resize(stream.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

// Each seed starts with a byte for its form: 0 or 1 before blocks archived in memory, 2 before
// streams taken from a file, 0x80 before a whole file. The header follows with its length; the
// data comes last without one, since it runs to the end of the seed.
void LangCacheSeeds() {
    const std::string target = "CLangCacheFuzz";
    CMapStringToString dictionary(10);
    dictionary.SetAt(u"Файл", u"File");
    dictionary.SetAt(u"Ошибка открытия файла", u"The file cannot be opened");
    dictionary.SetAt(u"Клиент %s", u"Client %s");
    CMapStringToString empty(10);
    const COleDateTime date(2026, 12, 17, 11, 30, 0);
    // The same three values in the same order go into the Header block of the file below; a change
    // to one place belongs in the other too.
    const std::string header = Archived([&](CArchive& ar) { ar << LONG(2) << date << LONG(1033); });
    const std::string data = Archived([&](CArchive& ar) { dictionary.Serialize(ar); });
    const std::string none = Archived([&](CArchive& ar) { empty.Serialize(ar); });
    Put(target, "framed", std::string(1, '\0') + Length16(header) + data);
    Put(target, "framed-empty", std::string(1, '\0') + Length16(header) + none);
    Put(target, "version1", std::string(1, '\x01') + Length16(header) + data);

    // A whole file as the language cache writes it, and its blocks as stored.
    const fs::path file = fs::temp_directory_path() / ("fuzz-seed-" + std::to_string(::getpid()) + ".xlng");
    // The process id in the name keeps runs side by side apart. A file left by an earlier process
    // with the same id is removed, so the writer starts without one.
    fs::remove(file);
    const CString path(platform::FromNativePath(file.string()));
    {
        CxNdxFile ndx;
        if (!ndx.Open(path, FALSE, FALSE))
            std::exit(1);
        // The archive is ended through CloseArchive of ndx and not deleted here. Data is closed
        // before Header is opened, as ndx is given one block at a time.
        CArchive* pData = ndx.OpenArchive(u"Data", FALSE, TRUE, 5);
        dictionary.Serialize(*pData);
        ndx.CloseArchive();
        CArchive* pHeader = ndx.OpenArchive(u"Header", FALSE, FALSE, 0);
        *pHeader << LONG(2) << date << LONG(1033);
        ndx.CloseArchive();
        // The file has to be closed here, because StoredStream opens it for exclusive use.
        ndx.Close();
    }
    Put(target, "stored",
        std::string(1, '\x02') + Length16(StoredStream(path, u"Header")) + StoredStream(path, u"Data"));
    Put(target, "file", std::string(1, '\x80') + ReadFile(file));
    fs::remove(file);
}

// A small backup in both readable forms, written by the backup writers.
void BackupFileSeeds() {
    const std::string target = "BackupFileFuzz";
    // Drives either writer through the base class, so the binary and the XML seed hold the same
    // tables. Every BeginTag has its EndTag: Header ends before Data begins, and each Table has
    // its Create text before its TData.
    auto write = [](CBackupStdFile& file, const CString& path) {
        if (!file.Open(path, 0))
            std::exit(1);
        CMapStringToString param, table, empty;
        // The counts agree with what is written below: two tables, clients with two records of
        // three cells, visits with no record and one column. Adding a record or a table means
        // changing them too.
        param.SetAt(u"NAME", u"Total tables");
        table.SetAt(u"NAME", u"clients");
        table.SetAt(u"ROWS", u"2");
        table.SetAt(u"COLS", u"3");
        empty.SetAt(u"NAME", u"visits");
        empty.SetAt(u"ROWS", u"0");
        empty.SetAt(u"COLS", u"1");
        file.BeginTag(u"Header", nullptr, 1, -1);
        file.SimpleTag(u"Parameter", &param, u"2");
        file.EndTag();
        file.BeginTag(u"Data", nullptr, 1, 5);
        file.BeginTag(u"Table", &table, 0, -1);
        file.SimpleTag(u"Create", nullptr, u"CREATE TABLE `clients` (id int, name text, note text)");
        file.BeginTag(u"TData", nullptr, 0, -1);
        // The name cell is once a text with quotes and markup characters, which the XML form must
        // escape, and once empty. The null pointer that follows it is a case apart from the empty
        // text.
        for (const char* name : {"Анна <#'\"&>", ""}) {
            file.BeginRecord();
            file.AddRecordData("1");
            file.AddRecordData(name);
            file.AddRecordData(nullptr);
            file.EndRecord();
        }
        file.EndTag();
        file.EndTag();
        file.BeginTag(u"Table", &empty, 0, -1);
        file.SimpleTag(u"Create", nullptr, u"CREATE TABLE `visits` (id int)");
        // TData is opened and closed although there is no record, so the seed has a table with an
        // empty data tag and not one without the tag.
        file.BeginTag(u"TData", nullptr, 0, -1);
        file.EndTag();
        file.EndTag();
        file.EndTag();
        file.Close();
    };
    const fs::path base = fs::temp_directory_path() / ("fuzz-seed-" + std::to_string(::getpid()));
    fs::remove(base.string() + ".bkz2");
    const CString binary(platform::FromNativePath(base.string() + ".bkz2"));
    const CString xml(platform::FromNativePath(base.string() + ".xml"));
    {
        CNDXBackup file;
        write(file, binary);
    }
    {
        CXMLFile file;
        write(file, xml);
    }
    Put(target, "stored",
        std::string(1, '\x02') + Length16(StoredStream(binary, u"Header")) + StoredStream(binary, u"Data"));
    Put(target, "file", std::string(1, '\x80') + ReadFile(base.string() + ".bkz2"));
    // The XML form has a leading byte of its own, 0x40, beside 2 for the streams and 0x80 for the
    // whole binary file.
    Put(target, "xml", std::string(1, '\x40') + ReadFile(base.string() + ".xml"));
    fs::remove(base.string() + ".bkz2");
    fs::remove(base.string() + ".xml");

    // At the limits the fuzz receivers give (4096 bytes a statement): a cell over it, a row of two
    // cells each within it but together over, and a cell of every byte, zero included.
    using Rows = std::vector<std::pair<std::string, std::string>>;
    auto limits = [](CBackupStdFile& file, const CString& path, const Rows& rows) {
        if (!file.Open(path, 0))
            std::exit(1);
        CMapStringToString table;
        table.SetAt(u"NAME", u"big");
        // Taken from the rows themselves, so the count is right for each case: 2 for "bytes" and
        // "row-over", 1 for "cell-over".
        table.SetAt(u"ROWS", CString::FromUtf8(std::to_string(rows.size())));
        table.SetAt(u"COLS", u"2");
        file.BeginTag(u"Header", nullptr, 1, -1);
        file.EndTag();
        file.BeginTag(u"Data", nullptr, 1, 5);
        file.BeginTag(u"Table", &table, 0, -1);
        file.SimpleTag(u"Create", nullptr, u"CREATE TABLE `big` (a longblob, b longblob)");
        file.BeginTag(u"TData", nullptr, 0, -1);
        for (const auto& [a, b] : rows) {
            file.BeginRecord();
            // The length goes along with the pointer, so a zero byte inside a cell is data and not
            // its end. AddRecordData, used for the small backup, gets only a pointer.
            file.AddRecordBytes(a.data(), a.size());
            file.AddRecordBytes(b.data(), b.size());
            file.EndRecord();
        }
        file.EndTag();
        file.EndTag();
        file.EndTag();
        file.Close();
    };
    std::string bytes;
    // The counter is an int because an unsigned char would wrap to 0 after 255 and the loop would
    // not end.
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    // Against the 4096 bytes: in "row-over" each cell has 2500, but the two make 5000; in
    // "cell-over" one cell has 5000 by itself. "row-over" begins with a short row, so an ordinary
    // row has been read when the long one comes.
    const std::pair<const char*, Rows> cases[] = {
        {"bytes", {{bytes, std::string(1, '\0')}, {"x", ""}}},
        {"row-over", {{"x", "y"}, {std::string(2500, 'a'), std::string(2500, 'b')}}},
        {"cell-over", {{std::string(5000, 'c'), ""}}},
    };
    for (const auto& [name, rows] : cases) {
        // All cases share one path, so the binary file of the case before is removed before the
        // next is written.
        fs::remove(base.string() + ".bkz2");
        {
            CNDXBackup file;
            limits(file, binary, rows);
        }
        {
            CXMLFile file;
            limits(file, xml, rows);
        }
        Put(target, std::string(name) + "-stored",
            std::string(1, '\x02') + Length16(StoredStream(binary, u"Header")) +
                StoredStream(binary, u"Data"));
        Put(target, std::string(name) + "-xml", std::string(1, '\x40') + ReadFile(base.string() + ".xml"));
    }

    // At the bounds of names and header values, and one past: a table's, a tag's and an attribute's
    // name of 64 and 65 characters, a header value of 4096 and 4097, 16 and 17 attributes.
    auto named = [](CBackupStdFile& file, const CString& path, int nName, int nValue, int nAttributes) {
        if (!file.Open(path, 0))
            std::exit(1);
        // One string of nName letters serves as the table's name, as an attribute's name and as a
        // tag's name, so one number moves all three to the bound or past it.
        const CString name(std::u16string(size_t(nName), u'n').c_str());
        CMapStringToString param, table;
        param.SetAt(u"NAME", u"Total tables");
        table.SetAt(u"NAME", name);
        table.SetAt(u"ROWS", u"1");
        table.SetAt(u"COLS", u"1");
        // Counts from 3 because NAME, ROWS and COLS are there already. With nAttributes 15 the
        // loop adds A3 to A14, twelve more, and the attribute with the long name set after it
        // makes 16.
        for (int i = 3; i < nAttributes; ++i)
            table.SetAt(CString::FromUtf8("A" + std::to_string(i)), u"1");
        table.SetAt(name, u"x");
        file.BeginTag(u"Header", nullptr, 1, -1);
        file.SimpleTag(u"Parameter", &param, CString(std::u16string(size_t(nValue), u'1').c_str()));
        file.EndTag();
        file.BeginTag(u"Data", nullptr, 1, 5);
        file.BeginTag(u"Table", &table, 0, -1);
        file.SimpleTag(u"Create", nullptr, u"CREATE TABLE `n` (a int)");
        // A tag with the long name and no text, placed between Create and TData, so that its name
        // alone is what is at the bound.
        file.SimpleTag(name, nullptr, u"");
        file.BeginTag(u"TData", nullptr, 0, -1);
        file.BeginRecord();
        file.AddRecordData("1");
        file.EndRecord();
        file.EndTag();
        file.EndTag();
        file.EndTag();
        file.Close();
    };
    const std::tuple<const char*, int, int, int> bounds[] = {
        {"names-at", 64, 4096, 15},
        {"names-past", 65, 4097, 17},
    };
    for (const auto& [name, nName, nValue, nAttributes] : bounds) {
        fs::remove(base.string() + ".bkz2");
        {
            CNDXBackup file;
            named(file, binary, nName, nValue, nAttributes);
        }
        {
            CXMLFile file;
            named(file, xml, nName, nValue, nAttributes);
        }
        Put(target, std::string(name) + "-stored",
            std::string(1, '\x02') + Length16(StoredStream(binary, u"Header")) +
                StoredStream(binary, u"Data"));
        Put(target, std::string(name) + "-xml", std::string(1, '\x40') + ReadFile(base.string() + ".xml"));
    }
    fs::remove(base.string() + ".bkz2");
    fs::remove(base.string() + ".xml");
}

// Packages as the export writes them: its header, an exported table, the organisation's row, and a
// table of no model; signed with a key of the run and unsigned, in both forms.
void ExchangePackageSeeds() {
    const std::string target = "ExchangePackageFuzz";
    // OrgID is the cOrgID of the orginf row with ROWID 0 below. Changing only one of them would
    // give a package whose header and organisation row disagree.
    const restoretest::Header header = {{"DataType", "Export"},
                                        {"OrgID", "AB-12"},
                                        {"DBVersion", "511"},
                                        {"AppCodeName", "Tandor2"},
                                        {"SCAppID", "Tandor2"}};
    // The number after each definition equals its count of columns, and each row has that many
    // cells. A std::nullopt is a cell without a value, unlike an empty text. One organisation code
    // holds a backquote, the character that encloses names in the definitions.
    const std::vector<restoretest::TableSpec> tables = {
        {"orginf",
         "CREATE TABLE `orginf` (`ROWID` int NOT NULL, `cOrgID` varchar(64) NOT NULL, PRIMARY KEY (`ROWID`))",
         2,
         -1,
         {{"0", "AB-12"}, {"3", "CD`3.1"}}},
        {"clients",
         "CREATE TABLE `clients` (`ROWID` int NOT NULL, `cCode` varchar(40), PRIMARY KEY (`ROWID`))",
         2,
         -1,
         {{"1", "Анна <#'\"&>"}, {"2", std::nullopt}}},
        {"stray", "CREATE TABLE `stray` (`x` int)", 1, -1, {{"1"}}},
    };
    const fs::path base = fs::temp_directory_path() / ("fuzz-package-" + std::to_string(::getpid()));
    const CString binary(platform::FromNativePath(base.string() + ".upz2"));
    const CString xml(platform::FromNativePath(base.string() + ".upz2.xml"));
    CExchangeKey key;
    CString error;
    // The key file lies in the temporary folder under this process's id and is removed at the end.
    // A signed seed may therefore differ after a run although no writer has changed.
    if (!key.Load(base.string() + ".key", TRUE, error))
        std::exit(1);
    // Both files are removed and written anew in each turn, so the signed package starts from the
    // same content as the unsigned one and not from a file already used.
    for (bool bSigned : {false, true}) {
        fs::remove(base.string() + ".upz2");
        fs::remove(base.string() + ".upz2.xml");
        {
            CNDXBackup file;
            if (!restoretest::WriteBackup(file, binary, header, tables))
                std::exit(1);
        }
        {
            CXMLFile file;
            if (!restoretest::WriteBackup(file, xml, header, tables))
                std::exit(1);
        }
        // Signing works on the path of a finished package, so it comes after the blocks in which
        // the writers live and before the bytes are read. Either failure ends the run, so no seed
        // named "signed" is made from an unsigned file.
        if (bSigned && (!SignPackageFile(binary, key) || !SignPackageFile(xml, key)))
            std::exit(1);
        const std::string kind = bSigned ? "signed" : "unsigned";
        // Data has a length here too, because the signature may follow it. The unsigned form
        // leaves that last part empty and so ends right after Data.
        Put(target, kind + "-stored",
            std::string(1, '\x02') + Length16(StoredStream(binary, u"Header")) +
                Length16(StoredStream(binary, u"Data")) +
                (bSigned ? StoredStream(binary, u"Signature") : ""));
        Put(target, kind + "-xml", std::string(1, '\x40') + ReadFile(base.string() + ".upz2.xml"));
    }
    fs::remove(base.string() + ".upz2");
    fs::remove(base.string() + ".upz2.xml");
    fs::remove(base.string() + ".key");
}

void LegacyBackupSeeds(CPelmarApp& app) {
    const std::string target = "LegacyBackupFuzz";
    // The watchdog row names the clients table in capitals while the table itself is defined in
    // small letters, so the seed also holds a name that differs in case.
    const std::vector<restoretest::TableSpec> tables = {
        {"clients",
         "CREATE TABLE `clients` (`id` int, `name` varchar(20))",
         2,
         -1,
         {{"1", "Анна 'q' \\"}, {"2", std::nullopt}}},
        {"watchdog",
         "CREATE TABLE `watchdog` (`cTable` varchar(64), `nChangeID` int)",
         2,
         -1,
         {{"CLIENTS", "3"}}},
    };
    // Both versions get the same tables. The number goes to the writer, into the header and onto
    // the seed's name, so the seeds of version 3 and version 4 stand side by side.
    for (int nVersion : {3, 4}) {
        const fs::path native = fs::temp_directory_path() / ("fuzz-legacy-" + std::to_string(::getpid()));
        fs::remove(native);
        const CString path(platform::FromNativePath(native.string()));
        // "Total tables" is written by hand and has to equal the number of entries in tables, now
        // 2.
        const restoretest::Header header = {{"BackupEngineerVersion", std::to_string(nVersion)},
                                            {"Total tables", "2"},
                                            {"AppCodeName", "Tandor2"}};
        if (!restoretest::WriteEarlierBackup(app, path, nVersion, header, tables))
            std::exit(1);
        const std::string suffix = std::to_string(nVersion);
        Put(target, "file" + suffix, std::string(1, '\x80') + ReadFile(native.string()));
        // Version, name and header each have their length; only dbxData, the last, goes without.
        // ObjectStoreSeeds puts its four blocks in the same order.
        Put(target, "stored" + suffix,
            std::string(1, '\x02') + Length16(StoredStream(path, u"dbxVersion")) +
                Length16(StoredStream(path, u"dbxName")) + Length16(StoredStream(path, u"dbxHeader")) +
                StoredStream(path, u"dbxData"));
        fs::remove(native);
    }
}

void ShellLinkSeeds() {
    platform::ShellLinkData link;
    link.localPath = u"C:\\Program Files\\Tandor2\\tandor2.exe";
    Put("ShellLinkFuzz", "local", platform::WriteShellLink(link));
    // The same object is filled further, so this seed also keeps the localPath of the one before.
    link.description = u"Регистр";
    link.workingDir = u"C:\\Program Files\\Tandor2";
    link.arguments = u"/lang 1049 \"C:\\Data\\a b.cfg\"";
    link.iconLocation = u"C:\\Program Files\\Tandor2\\tandor2.exe";
    link.relativePath = u".\\tandor2.exe";
    link.iconIndex = 2;
    link.showCmd = 3;
    link.hotkey = 0x0654;
    Put("ShellLinkFuzz", "strings", platform::WriteShellLink(link));
    // A fresh object, because the target path must be empty here. ShellLinkFuzz then skips its
    // comparison of paths, but the link must still be written and read again.
    platform::ShellLinkData bare;
    bare.arguments = u"--help";
    Put("ShellLinkFuzz", "no-path", platform::WriteShellLink(bare));
}

void RtfSeeds() {
    using namespace platform::controls::rtf;
    Document doc;
    // A new Document already has its first paragraph, so index 0 is valid without adding one. The
    // "empty" seed below rests on this too: it is one paragraph without runs, and RichEditRtfFuzz
    // aborts on a document with no paragraph at all.
    doc.paragraphs[0].runs.push_back({u"Plain ", {}});
    CharFormat bold;
    bold.bold = true;
    // The flag is needed beside the value, since 0 is itself a colour, black. Red is the low byte,
    // as in a COLORREF: 0x0000FF is the red the text names, and 0x00FFFF below is yellow.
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
    // The size is in half points, as RTF has it: 24 is 12 points.
    other.halfPoints = 24;
    other.hasBack = true;
    other.back = 0x00FFFF;
    // Braces and the backslash have a meaning in RTF and must be escaped by the writer. The
    // Cyrillic letters and the snowman lie outside ASCII, and the run ends in a backslash, right
    // where the writer's own markup goes on.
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
        // The dictionary makes the entry and keeps it; it is filled in place through the pointer
        // and not deleted here.
        _DicData* entry = lang.m_Dic.AddNew();
        entry->set_I(i);
        entry->set_O(o);
        entry->set_S(s);
    }
    CAccStringT acc;
    lang.BuildXML(acc, u"");
    const std::string language = Utf8(CString(acc.GetString(), acc.GetLength()));
    // Written by hand for forms the language text above does not set out to cover: attributes
    // without a value (Req, NoSQLMap), elements closed in themselves, the XML:MAP change and
    // remove marks, a CDATA section and a comment.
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
    // Mixes attribute values without quotes, a colour and a percentage among them, with a quoted
    // one, and a cell over two columns with a row of two cells.
    Put("HtmlDrawerFuzz", "table",
        Utf16(
            u"<table border=1 cellpadding=2 cellspacing=1 width=100%><tr><td colspan=2 bgcolor=#EEEEEE>"
            u"head</td></tr><tr><td width=30 align=right>1</td><td valign=top><a href='x'>link</a></td></tr>"
            u"</table><hr size=2 width=50%><center>middle</center><p align=right>right</p>"));
    Put("HtmlDrawerFuzz", "lists",
        Utf16(u"<ul><li>one</li><li>two<ol><li>nested</li></ol></li></ul><h1>Title</h1>"
              u"<span class='x' style='color: blue'>span</span><sub>2</sub><sup>3</sup>"));
}

std::string Ansi(const CString& text) {
    // WideCharToMultiByte treats a length of 0 as an error, so the empty text is answered before
    // the call.
    if (text.IsEmpty())
        return std::string();
    // The first call only measures and the second fills. The length is passed instead of -1, so no
    // closing zero is counted or written into the bytes.
    const int n =
        ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// The application name and configuration version ConfigPackageFuzz checks documents against.
class SeedApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        // This name and the version below are also written into both documents of
        // ConfigPackageSeeds; change them together.
        if (nIndex == 2)
            return u"Tandor2";
        if (nIndex == 6)
            return u"100";
        return CPelmarApp::GetAppString(nIndex);
    }
};

void ObjectStoreSeeds(CPelmarApp& app) {
    const std::string target = "ObjectStoreFuzz";
    // A translation as the editor saves it, and the message base.
    CStringVars translation;
    translation.SetVar(u"filename", u"C:\\Tandor2\\data\\english.lng");
    // The nested object is filled through the pointer and stays part of translation, so it is
    // archived and saved along with it.
    CStringVars* dictionary = translation.GetObjectW(u"dictionary");
    dictionary->SetVar(u"Файл", u"File");
    dictionary->SetVar(u"Строка\nперенос", u"Line\nbreak");
    translation.GetArray()->Add(u"free string");
    CStringVars header;
    header.SetVar(u"Language", u"English");
    header.SetVar(u"Comment", u"для проверки");
    CStringVars messages;
    // The second name holds a backslash and a t, not a tab. The last is text made of digits,
    // beside the numeric key 7 set after the loop, so both kinds of key are in the seed.
    for (const char16_t* name : {u"Open", u"Tab\\there", u"Клиент %s", u"12"})
        messages.SetVar(name, u"");
    messages.SetVar(LONG(7), u"seven");

    // Builds in memory what the store keeps in its four blocks: version, name, header and body.
    // Without a header that part is empty but still has its length 00 00, so the body is found at
    // its place in either case.
    const auto framed = [](const char* name, CStringVars* pHeader, CStringVars& vars) {
        const std::string version = Archived([](CArchive& ar) { ar << LONG(2); });
        const std::string stored = Archived([&](CArchive& ar) { ar << CString(name); });
        const std::string head =
            pHeader != nullptr ? Archived([&](CArchive& ar) { ar.WriteObject(pHeader); }) : "";
        const std::string body = Archived([&](CArchive& ar) { ar.WriteObject(&vars); });
        return std::string(1, '\0') + Length16(version) + Length16(stored) + Length16(head) + body;
    };
    Put(target, "translation", framed("english.lng", &header, translation));
    Put(target, "messages", framed("msgin.dbx", nullptr, messages));

    // A whole file as the store writes it, and its blocks as stored.
    const fs::path file = fs::temp_directory_path() / ("fuzz-seed-" + std::to_string(::getpid()) + ".lng");
    fs::remove(file);
    const CString path(platform::FromNativePath(file.string()));
    if (!app.SaveObject(path, &translation, TRUE, &header))
        std::exit(1);
    std::string stored(1, '\x02');
    // The order has to be that of framed above, since the blocks are told apart by position alone.
    for (LPCTSTR block : {u"dbxVersion", u"dbxName", u"dbxHeader"})
        stored += Length16(StoredStream(path, block));
    Put(target, "stored", stored + StoredStream(path, u"dbxData"));
    Put(target, "file", std::string(1, '\x80') + ReadFile(file));
    fs::remove(file);
    // The store may leave a backup copy beside the file. Removing one that does not exist does
    // nothing.
    fs::remove(file.string() + ".bak");
}

void AutoCompleteSeeds() {
    // The streams as the dictionary writes them: no format block, no flag bytes (mode 1).
    const std::string info =
        Archived([](CArchive& ar) { ar << LONG(1) << CString(u"towns") << CString(u"3"); });
    const std::string words = Archived([](CArchive& ar) {
        for (const char16_t* word : {u"Москва", u"Kyiv", u"Алма-Ата", u"a b c"})
            ar << CString(word);
        // An empty string ends the list, so no word may be empty. With no words this string is the
        // whole stream, as in none below.
        ar << CString();
    });
    const std::string none = Archived([](CArchive& ar) { ar << CString(); });
    Put("AutoCompleteFuzz", "words", std::string(1, '\x01') + Length16(info) + words);
    Put("AutoCompleteFuzz", "empty", std::string(1, '\x01') + Length16(info) + none);
}

void TrServerListSeeds() {
    // Builds a reply as TrServerListFuzz rebuilds one: the first line, the offered lines, then "@"
    // and the checksum with no line end after it.
    const auto reply = [](std::initializer_list<CString> lines) {
        std::string joined;
        std::string text = "@webtr.1.0\n";
        for (const CString& line : lines) {
            joined += Ansi(line);
            text += Ansi(line) + "\n";
        }
        // The checksum covers the lines joined without their line feeds, and neither the first
        // line nor the "@". It is written as a signed number: 0xFFFFFFFE appears as -2.
        const UINT nCrc = ~CalcCrc(joined.data(), static_cast<DWORD>(joined.size()), 0xFFFFFFFFu);
        return text + "@" + std::to_string(static_cast<int>(nCrc));
    };
    Put("TrServerListFuzz", "one", reply({u"english.lng|English|2026-12-01|1024"}));
    // The lines have four fields, two and one. The last name holds slashes, dots, a blank and the
    // characters ? = & #, which the target demands be percent-encoded in the request and kept from
    // leading out of the download folder.
    Put("TrServerListFuzz", "several",
        reply({u"english.lng|English|2026-12-01|1024", u"Русский перевод.lng|Русский",
               u"../up one?x=1&y#z.lng"}));
}

void MessageTextSeeds() {
    CString text;
    for (const char16_t* plain :
         {u"Open", u"Tab\there", u"Line\nbreak", u"Bell\a and \"quotes\"", u"Клиент %s"}) {
        CString line = plain;
        // Quotes get their backslash only after PackOut; put in earlier, those backslashes would
        // be part of the text that PackOut works on.
        trtext::PackOut(line);
        line.Replace(u"\"", u"\\\"");
        text += line + u"\r\n";
    }
    // The end differs from the lines above: one of blanks only, an empty one, bare line feeds, and
    // a last message without a line end.
    text += u"   \n\nSave";
    Put("MessageTextFuzz", "messages", Ansi(text));
    // The text has a real line feed and tab, and also a backslash followed by the letter n.
    // Escaping has to keep the two apart.
    Put("MessageTextFuzz", "escaped", Ansi(trtext::Escape(u"C:\\Data\n\tand\\n")));
}

void ConfigPackageSeeds() {
    const CString document =
        u"<Configuration AppName='Tandor2' Version='100' SCOwner='Служба' SignDate='2026-12-01'>"
        u"<Periods BackupReminder='7' ClosePeriod='3' MinAge='14' MaxAge='99' ProjectStartDate='2020-01-01'/>"
        u"<Language Name='ru' Title='Русский' Codepage='1049'>"
        u"<RiskGroup><Item ID='3' Name='idu' Title='Первый &amp; #A' Second='2' Group='4'/>"
        u"<Item ID='7' Title='Второй' ReportName='MSM' Main='1'/></RiskGroup>"
        u"<ReferralTypes><Item ID='2' Title='ВИЧ' Testing='2' Result='1' Order='TST,RES'/></ReferralTypes>"
        u"<Towns><Item ID='5' Title='A' Group='9'/><Item ID='9' Title='Region'/></Towns>"
        u"<AgeGroup><Item ID='15' Name='%d-%d' StartAge='15'/></AgeGroup>"
        u"<InfoOrgList><Item ID='1' Title='Сайт' URL='http://x'/></InfoOrgList>"
        u"<TrainingCat><Item ID='1' ReportName='A,B' DefAudience='3'/></TrainingCat>"
        u"<TrainingType><Item ID='4' ReportName='T'/></TrainingType>"
        u"<ToolTips><Item ID='1' Name='tip' Title='A tip'/></ToolTips>"
        u"</Language><Language Name='en' Title='English' Codepage='1033'/></Configuration>";
    xTNConfiguration cfg;
    // The qualified name calls the ParseConfig of xConfiguration itself and not one of the derived
    // class. A document that does not read ends the run, so no seed is made from a half-filled
    // configuration.
    if (!cfg.xConfiguration::ParseConfig(document, u"")) {
        std::fprintf(stderr, "FuzzSeeds: the configuration does not read: %s\n",
                     cfg.GetErrorString().ToUtf8().c_str());
        std::exit(1);
    }
    // Signed with the key ConfigPackageFuzz checks with.
    CXMLSign sign;
    // The signature is calculated while m_Sign is not yet set, and the text is then built a second
    // time to include it. Whatever else is to change in cfg must change before this line, or the
    // signature no longer fits.
    cfg.m_XMLSign.m_Sign = sign.CalcSign(cfg.BuildText(), u"fuzz-signing-key");
    Put("ConfigPackageFuzz", "signed", Utf8(cfg.BuildText()));
    xTNConfiguration bare;
    bare.m_AppName = u"Tandor2";
    bare.m_Version = 100;
    bare.m_XMLSign.m_Sign = sign.CalcSign(bare.BuildText(), u"fuzz-signing-key");
    Put("ConfigPackageFuzz", "bare", Utf8(bare.BuildText()));
}

void ConnectionListSeeds() {
    SQLConnectDBListXML list;
    // One connection has a password and two have none. The last is marked for all and has markup
    // characters in its name, which the XML must escape.
    for (const auto& [name, pass, all] :
         {std::tuple{u"Local", u"", 0}, {u"Сервер офиса", u"секрет", 0}, {u"Shared <&'\">", u"", 1}}) {
        auto* p = new SQLConnectXML;
        p->set_Name(name);
        p->set_Server(u"db.example");
        p->set_Database(u"tandor2");
        p->set_User(u"operator");
        p->set_Port(u"3306");
        p->set_Pass(pass);
        p->set_All(all);
        // The object made with new is handed to the list and is not deleted here.
        list.Append(p);
    }
    for (const auto& [seed, scope] :
         {std::pair{"memory", PasswordScope::kMemory}, {"all-users", PasswordScope::kAllUsers}}) {
        // The guard holds the scope until the end of this turn, so BuildXML has to run in the same
        // block. The same list is written under each scope, and the seeds differ by that alone.
        CPasswordScope guard(scope);
        CAccStringT acc;
        list.BuildXML(acc, u"");
        Put("ConnectionListFuzz", seed, Utf8(CString(acc.GetString(), acc.GetLength())));
    }
}

void SqlScriptSeeds() {
    // The database name, a NUL, the script.
    Put("SqlScriptFuzz", "register", std::string("tandor2") + '\0' + Utf8(RegisterCreationScript()));
    // The NUL is added as a char, since a literal would be cut at it. Semicolons stand in quotes
    // of three kinds and in comments, beside those that end a statement; two dashes with no blank
    // after them begin no comment in MySQL. The name has a backquote and a semicolon, and must
    // still leave the target's creation script at three statements.
    Put("SqlScriptFuzz", "quotes",
        std::string("a`b;c") + '\0' +
            "-- leading comment; with a semicolon\nSELECT 'a;b', \"c\\\";d\", `e``;f` FROM t # tail;\n"
            "/* block; */ INSERT INTO t VALUES (1);\n/*!40101 SET NAMES utf8 */;\nSELECT 1 --;\n");
}

void CreateTableCheckSeeds() {
    // Definitions of the table "t" as the server shows them, with a foreign key, and two that are refused.
    const std::string target = "CreateTableCheckFuzz";
    // The semicolon in the column's comment is inside a quoted text and does not end the
    // statement.
    Put(target, "plain",
        "CREATE TABLE `t` (\n  `ROWID` int(11) NOT NULL AUTO_INCREMENT,\n  `cName` varchar(64) DEFAULT NULL "
        "COMMENT 'a;b',\n  `dWhen` timestamp NULL DEFAULT CURRENT_TIMESTAMP,\n  PRIMARY KEY (`ROWID`),\n  "
        "KEY "
        "`k` (`cName`)\n) ENGINE=InnoDB AUTO_INCREMENT=7 DEFAULT CHARSET=utf8 COLLATE=utf8_general_ci "
        "ROW_FORMAT=DYNAMIC");
    Put(target, "foreign",
        "CREATE TABLE `t` (\n  `ROWID` int(11) NOT NULL,\n  `nGroup` int(11) DEFAULT NULL,\n  PRIMARY KEY "
        "(`ROWID`),\n  CONSTRAINT `fk_1` FOREIGN KEY (`nGroup`) REFERENCES `g` (`ROWID`) ON DELETE "
        "CASCADE\n) "
        "ENGINE=MyISAM");
    Put(target, "second", "CREATE TABLE `t` (`a` int); DROP TABLE `x`");
    // Parentheses, a whole SELECT and a semicolon stand inside backquotes, where they are only
    // parts of names. A doubled backquote stands for one: `a``b` is the name a`b.
    Put(target, "names", "CREATE TABLE `t` (`(SELECT 1)` int, `a``b` int, KEY `k;x` (`a`))");
    Put(target, "select", "CREATE TABLE `t` AS SELECT * FROM `x`");
}

void Dir3ConverterSeeds() {
    // As the conversion writes the file back: ascending keys, the mark of a missing entry.
    const std::string target = "Dir3ConverterFuzz";
    Put(target, "written",
        CSQLRestoreWizard_Converter_Tandor1::WriteConversionFile(
            {{u"5:Дезинфекция", 7}, {u"6:ВИЧ", -999}, {u"DG.1", 196613}, {u"DG.2", 196609}, {u"DG.5", -1}}));
    // As a maintainer edits it: a byte-order mark, sums, tab runs, empty and keyless lines, a repeated
    // key, bare line feeds, text for a number and a last line without its end.
    Put(target, "edited",
        Utf16(u"\xFEFF"
              u"5:Дезинфекция\t3+4\r\n\t\t6:ВИЧ\t\t12\r\n\r\n\t\r\nDG.1\tx+2\nDG.1\t196613\n"
              u"DG.2\t+5+-1\r\nDG.3\r\nDG.4\t-999"));
    // The largest and the smallest 32-bit integer, a number too long even for 64 bits, and a sum
    // that passes the largest by one.
    Put(target, "limits",
        Utf16(u"a\t2147483647\r\nb\t-2147483648\r\nc\t99999999999999999999\r\nd\t2147483647+1\r\n"));
}

void SpreadsheetReaderSeeds() {
    // The statement workbook's own template with its lists left empty, and filled workbooks as a
    // spreadsheet program saves them.
    CHTMLTemplate tpl(7302);
    CxString book(tpl.GetTemplate(u"XML"));
    // The arguments go in pairs, a mark and its replacement. The temporary CStrings live until the
    // end of the whole statement, so the pointers from GetString stay valid during the call.
    book.StrTr(u"%DIC%", u"", u"%ROWS%", CString(tpl.GetTemplate(u"XML.ROW")).GetString(), u"%VALIDATIONS%",
               CString(tpl.GetTemplate(u"XML.VALIDATION")).GetString());
    Put("SpreadsheetReaderFuzz", "template", Utf8(CString(book.Str())));
    workbooktest::FilledBook filled;
    filled.place = "Пункт & Ко";
    filled.worker1 = "Иванов";
    filled.project = "Основной";
    filled.comment = "a&#10;b #3";
    filled.materials = {{2, "Шприц <2мл>"}, {4, "ВИЧ:Результат +"}, {255, "Салфетка"}};
    // The cells use the column numbers given in materials: 2, 4 and 255. The second row has
    // neither a code nor cells, and the third has a quantity that is not a whole number.
    filled.rows = {{"abc0195m", {{2, "2"}, {4, "1"}, {255, "5"}}}, {"", {}}, {"xyz", {{2, "2.7"}}}};
    // A UTF-8 byte-order mark and a comment come before the workbook's own first characters, so
    // the reader does not meet the document at byte 0.
    Put("SpreadsheetReaderFuzz", "filled", "\xEF\xBB\xBF<!-- saved -->" + workbooktest::Write(filled));
    // The same book goes on with its rows and materials unchanged; only the list rows and the
    // marker are taken out.
    filled.nListRows = 0;
    filled.bMarker = false;
    Put("SpreadsheetReaderFuzz", "nomarker", workbooktest::Write(filled));
}

} // namespace

// Returns 2 for a wrong call. A seed function that cannot do its work ends the process with 1, and
// the seeds written up to then stay in the corpus, so only a run that ends with 0 has gone through
// all of them.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: FuzzSeeds <corpus folder>\n");
        return 2;
    }
    g_root = argv[1];
    LangCacheSeeds();
    BackupFileSeeds();
    ExchangePackageSeeds();
    ShellLinkSeeds();
    RtfSeeds();
    XmlSeeds();
    HtmlSeeds();
    // Made before the two functions that save files through it, and alive until main returns.
    SeedApp app;
    SetSecretKeyStore(nullptr);
    ObjectStoreSeeds(app);
    LegacyBackupSeeds(app);
    AutoCompleteSeeds();
    TrServerListSeeds();
    MessageTextSeeds();
    ConfigPackageSeeds();
    ConnectionListSeeds();
    SqlScriptSeeds();
    CreateTableCheckSeeds();
    Dir3ConverterSeeds();
    SpreadsheetReaderSeeds();
    return 0;
}
