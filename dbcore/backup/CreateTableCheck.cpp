/*
 * Rebuilds a CREATE TABLE text from its tokens instead of passing it on, so the result holds just
 * what the grammar here can write. Tokenize splits the whole text first; Parser then walks the
 * tokens with a single cursor, appends a normalised statement and keeps the first reason for a
 * refusal. CheckCreateTable joins the two and hands back either the statement or the reason
 * through the same output string. The scratch form drops secondary keys and changes the engine;
 * where that would leave an auto-increment column without its key, the ordinary form is returned
 * instead.
 */
#include "dbcore/backup/CreateTableCheck.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace {

// A bare word may be a keyword or a name, while Name comes from backquotes alone. That keeps a
// column called `key` from being read as the start of a key.
enum class Kind { Word, Name, String, Number, Bits, Punct };

// Keywords are compared through the upper-cased text; a bare name is taken from raw, so its letter
// case survives.
struct Token {
    Kind kind;
    std::string text; // a word upper-cased, a name or string decoded, punctuation as is
    std::string raw;  // a word as written
};

// The cast matters for bytes from 0x80 up: toupper is undefined for a negative char.
std::string Upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Bytes from 0x80 up count as word characters, so a UTF-8 word stays in one token. Such a word is
// later refused as a name by IsPlainSQLName.
bool IsWordChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// A string between apostrophes with the server's escapes; false when it does not end.
bool ReadString(const std::string& s, size_t& i, std::string& value) {
    // On entry i is at the opening apostrophe; on success it is one past the closing one, where
    // Tokenize goes on.
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            // A backslash as the last byte escapes nothing, so the string is unfinished.
            if (++i >= s.size())
                return false;
            switch (s[i]) {
            case '0':
                value += '\0';
                break;
            case 'b':
                value += '\b';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'Z':
                value += '\x1A';
                break;
            // The server keeps the backslash of \% and \_ outside patterns, so it stays in the
            // value here too. QuoteString writes these pairs back unchanged.
            case '%':
                value += "\\%";
                break;
            case '_':
                value += "\\_";
                break;
            default:
                value += s[i];
                break;
            }
        } else if (c == '\'') {
            // Two apostrophes inside a string stand for one: 'it''s' is read as it's.
            if (i + 1 < s.size() && s[i + 1] == '\'') {
                value += '\'';
                ++i;
            } else {
                ++i;
                return true;
            }
        } else {
            value += c;
        }
    }
    return false;
}

// Characters without a branch of their own end the check, among them the dot outside a number, the
// double quote, the slash and the hash. So `db`.`t` and block comments are refused here, and a
// line comment is not skipped: its two minus signs become tokens for the parser to judge.
bool Tokenize(const std::string& s, std::vector<Token>& tokens, std::string& reason) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '`') {
            std::string name;
            bool bClosed = false;
            for (++i; i < s.size(); ++i) {
                if (s[i] == '`') {
                    // A doubled backquote is one backquote of the name, not its end.
                    if (i + 1 < s.size() && s[i + 1] == '`') {
                        name += '`';
                        ++i;
                        continue;
                    }
                    bClosed = true;
                    ++i;
                    break;
                }
                name += s[i];
            }
            if (!bClosed || name.empty() || name.find('\0') != std::string::npos) {
                reason = "an unfinished name";
                return false;
            }
            tokens.push_back({Kind::Name, name, name});
        } else if (c == '\'') {
            std::string value;
            if (!ReadString(s, i, value)) {
                reason = "an unfinished string";
                return false;
            }
            tokens.push_back({Kind::String, value, {}});
        } else if (std::isdigit(c)) {
            const size_t start = i;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                ++i;
            // The fraction belongs to the same token, so 1.5 is one number; a dot is accepted
            // nowhere else outside quotes.
            if (i < s.size() && s[i] == '.') {
                ++i;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                    ++i;
            }
            // Refuses 1e5 and 0x1F as well as names such as 2nd, instead of splitting them into a
            // number and a word.
            if (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i]))) {
                reason = "a word beginning with a digit";
                return false;
            }
            tokens.push_back({Kind::Number, s.substr(start, i - start), {}});
        } else if (IsWordChar(c)) {
            const size_t start = i;
            while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i])))
                ++i;
            std::string word = Upper(s.substr(start, i - start));
            // b'0101' and x'1F': bit and hexadecimal literals.
            if ((word == "B" || word == "X") && i < s.size() && s[i] == '\'') {
                // The apostrophe must follow the letter directly; with a space between, the letter
                // is an ordinary word and a string follows it.
                std::string value;
                if (!ReadString(s, i, value)) {
                    reason = "an unfinished string";
                    return false;
                }
                const bool bBits = word == "B";
                for (char d : value) {
                    // Once the digits are checked, the value can hold no apostrophe or backslash
                    // and is put between apostrophes below without escaping.
                    if (bBits ? (d != '0' && d != '1') : !std::isxdigit(static_cast<unsigned char>(d))) {
                        reason = "a bad literal";
                        return false;
                    }
                }
                tokens.push_back({Kind::Bits, word + "'" + value + "'", {}});
                continue;
            }
            tokens.push_back({Kind::Word, word, s.substr(start, i - start)});
        } else if (c == '(' || c == ')' || c == ',' || c == '=' || c == ';' || c == '-' || c == '+') {
            tokens.push_back({Kind::Punct, std::string(1, char(c)), {}});
            ++i;
        } else {
            reason = std::string("the character '") + char(c) + "'";
            return false;
        }
    }
    return true;
}

// The complete list of accepted column types; a type outside it, JSON for example, makes the whole
// definition fail. Identifier also refuses these words as bare names, so a column called date has
// to be backquoted.
const std::set<std::string>& PlainTypes() {
    static const std::set<std::string> types = {
        "TINYINT",  "SMALLINT", "MEDIUMINT", "INT",        "INTEGER",   "BIGINT", "DECIMAL",
        "NUMERIC",  "DEC",      "FIXED",     "FLOAT",      "DOUBLE",    "REAL",   "BIT",
        "BOOL",     "BOOLEAN",  "DATE",      "DATETIME",   "TIMESTAMP", "TIME",   "YEAR",
        "CHAR",     "VARCHAR",  "BINARY",    "VARBINARY",  "TINYBLOB",  "BLOB",   "MEDIUMBLOB",
        "LONGBLOB", "TINYTEXT", "TEXT",      "MEDIUMTEXT", "LONGTEXT",  "ENUM",   "SET"};
    return types;
}

// Words that begin an element other than a column, and words of other statements: never a bare name.
const std::set<std::string>& ElementWords() {
    // SET is in this list and among the types: it cannot be a bare name, yet Column accepts it as
    // a type because it looks in PlainTypes alone.
    static const std::set<std::string> words = {
        "CONSTRAINT", "PRIMARY", "UNIQUE", "KEY",    "INDEX", "FULLTEXT", "SPATIAL", "FOREIGN", "CHECK",
        "PERIOD",     "LIKE",    "SELECT", "AS",     "IF",    "NOT",      "EXISTS",  "TABLE",   "CREATE",
        "FROM",       "WITH",    "UNION",  "VALUES", "SET",   "DROP",     "ALTER"};
    return words;
}

std::string QuoteName(const std::string& name) {
    std::string out = "`";
    for (char c : name) {
        out += c;
        if (c == '`')
            out += '`';
    }
    return out + "`";
}

// Quoted so that the string ends at the same place whether or not the server reads backslashes.
std::string QuoteString(const std::string& value) {
    std::string out = "'";
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // ReadString left this backslash in the value, so the pair goes out as it stands; doubling
        // it would add a backslash that the definition did not have.
        if (c == '\\' && i + 1 < value.size() && (value[i + 1] == '%' || value[i + 1] == '_')) {
            out += '\\';
            out += value[++i];
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\'') {
            // Doubled, not escaped with a backslash: a server that takes backslashes literally
            // would end the string at \'.
            out += "''";
        } else if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// A recursive descent over the token list. Word, Punct and Take move the cursor on a match and
// leave it alone otherwise, so alternatives can be tried in a row; after a match, m_t[m_i - 1] is
// the token just taken. The list is held by reference and must outlive the parser, and the cursor
// is not reset, so an object serves one Parse.
class Parser {
public:
    Parser(const std::vector<Token>& tokens, std::string table, CreateTableForm form)
        : m_t(tokens), m_table(std::move(table)), m_bScratch(form == CreateTableForm::Scratch) {}

    bool Parse(std::string& out) {
        if (!Word("CREATE") || !Word("TABLE"))
            return Fail("the text does not begin with CREATE TABLE");
        std::string name;
        // IF is no bare name, so CREATE TABLE IF NOT EXISTS is refused here.
        if (!Identifier(name))
            return Fail("no table name");
        // Compared byte for byte: a definition of Users does not pass for the table users.
        if (name != m_table)
            return Fail("the definition is for another table");
        m_out = "CREATE TABLE " + QuoteName(name) + " (";
        if (!Punct("("))
            return Fail("no column list");
        // Tells whether an element was written, not whether one was read, so dropped keys leave no
        // stray comma. In the scratch form (a INT, KEY (a), b INT) comes out as (`a` INT, `b`
        // INT).
        bool bFirst = true;
        for (;;) {
            std::string element;
            bool bKeep = true;
            if (!Element(element, bKeep))
                return false;
            if (bKeep) {
                if (!bFirst)
                    m_out += ", ";
                m_out += element;
                bFirst = false;
            }
            if (Punct(","))
                continue;
            if (Punct(")"))
                break;
            return Fail(Unexpected());
        }
        // Keys alone make no table; counted on what was read, so that both forms refuse it.
        if (!m_bColumn)
            return Fail("no columns");
        m_out += ")";
        if (!TableOptions())
            return false;
        // One closing semicolon is allowed and left out of the result; any token after it fails
        // the test below, so the output is a single statement.
        Punct(";");
        if (m_i != m_t.size())
            return Fail("a second statement or more text after the definition");
        out = m_out;
        return true;
    }

    const std::string& Reason() const { return m_reason; }
    // The server takes an auto-increment column only where it leads a key: in the scratch form that
    // is the primary key.
    bool ScratchFits() const { return m_auto.empty() || Upper(m_auto) == Upper(m_primaryFirst); }

private:
    // The first reason stays. Inner methods fail first and know the cause, so a caller may wrap
    // their failure in a general message without hiding it: a bad column name is still reported as
    // no plain name. Returning false lets a refusal be written as one return or after ||.
    bool Fail(const std::string& reason) {
        if (m_reason.empty())
            m_reason = reason;
        return false;
    }
    // Names the token at the cursor, so it has to be called before that token is taken.
    std::string Unexpected() const {
        if (m_i >= m_t.size())
            return "the text ends too early";
        return "unexpected \"" + m_t[m_i].text + "\"";
    }
    bool AtWord(const char* word) const {
        return m_i < m_t.size() && m_t[m_i].kind == Kind::Word && m_t[m_i].text == word;
    }
    bool Word(const char* word) {
        if (!AtWord(word))
            return false;
        ++m_i;
        return true;
    }
    bool AtPunct(const char* p) const {
        return m_i < m_t.size() && m_t[m_i].kind == Kind::Punct && m_t[m_i].text == p;
    }
    bool Punct(const char* p) {
        if (!AtPunct(p))
            return false;
        ++m_i;
        return true;
    }
    // For a word this returns the upper-cased text; a caller that needs the letter case has to
    // read raw, as Identifier and Setting do.
    bool Take(Kind kind, std::string& text) {
        if (m_i >= m_t.size() || m_t[m_i].kind != kind)
            return false;
        text = m_t[m_i++].text;
        return true;
    }
    // A backquoted name, or a bare one that is no word of the grammar; either must be plain, as the
    // merge and the restore name it in statements of their own.
    bool Identifier(std::string& name) {
        // Two kinds of failure: a name that is not plain has been taken and leaves a reason, while
        // a token that is no name stays at the cursor without one. Element relies on the
        // difference for a constraint without a symbol.
        if (Take(Kind::Name, name))
            return Plain(name);
        if (m_i < m_t.size() && m_t[m_i].kind == Kind::Word && ElementWords().count(m_t[m_i].text) == 0 &&
            PlainTypes().count(m_t[m_i].text) == 0) {
            name = m_t[m_i++].raw;
            return Plain(name);
        }
        return false;
    }
    bool Plain(const std::string& name) {
        return IsPlainSQLName(name) || Fail("the name \"" + name + "\" is not a plain name");
    }
    // A character set or collation name.
    bool Setting(std::string& value) {
        // Words that Identifier refuses are welcome here: binary is a type word but also a
        // character set.
        if (m_i < m_t.size() && m_t[m_i].kind == Kind::Word) {
            value = m_t[m_i++].raw;
            return Plain(value);
        }
        return Take(Kind::Name, value) && Plain(value);
    }

    // Reads one entry of the column list. Keys the scratch form drops are still parsed in full and
    // just not kept, so a malformed key is refused in either form.
    bool Element(std::string& out, bool& bKeep) {
        if (Word("CONSTRAINT")) {
            std::string symbol;
            // The symbol is optional. When Identifier fails without a reason there was none, and
            // the tests below judge the token that is still at the cursor.
            if (!AtWord("PRIMARY") && !AtWord("UNIQUE") && !AtWord("FOREIGN") && !AtWord("CHECK"))
                if (!Identifier(symbol) && !m_reason.empty())
                    return false;
            if (AtWord("FOREIGN"))
                return SkipForeignKey(bKeep);
            if (!AtWord("PRIMARY") && !AtWord("UNIQUE"))
                return Fail("a constraint other than a key");
            out = symbol.empty() ? "" : "CONSTRAINT " + QuoteName(symbol) + " ";
            // Has to be asked before Key, which moves the cursor past the word.
            const bool bPrimary = AtWord("PRIMARY");
            std::string key;
            if (!Key(key))
                return false;
            out += key;
            bKeep = bPrimary || !m_bScratch;
            return true;
        }
        if (AtWord("FOREIGN"))
            return SkipForeignKey(bKeep);
        if (AtWord("PRIMARY") || AtWord("UNIQUE") || AtWord("KEY") || AtWord("INDEX") || AtWord("FULLTEXT") ||
            AtWord("SPATIAL")) {
            bKeep = AtWord("PRIMARY") || !m_bScratch;
            return Key(out);
        }
        // What begins with no key word is taken for a column. A bare CHECK also ends up here and
        // is refused by Column, since it is no allowed name.
        m_bColumn = true;
        return Column(out);
    }

    // Restored tables have no foreign keys: the clause goes up to the comma or parenthesis that
    // ends it.
    bool SkipForeignKey(bool& bKeep) {
        // Stops on the separator without taking it, as Parse expects to find it. In FOREIGN KEY
        // (a) REFERENCES t (b, c) the comma between b and c is at depth 1 and is passed over.
        // Parentheses and commas within quotes do not count, as they are part of a string or name
        // token.
        bKeep = false;
        int nDepth = 0;
        for (; m_i < m_t.size(); ++m_i) {
            if (m_t[m_i].kind != Kind::Punct)
                continue;
            const std::string& p = m_t[m_i].text;
            if (p == "(") {
                ++nDepth;
            } else if (p == ")") {
                if (nDepth == 0)
                    return true;
                --nDepth;
            } else if (p == "," && nDepth == 0) {
                return true;
            } else if (p == ";") {
                return Fail("a second statement");
            }
        }
        return Fail("the text ends too early");
    }

    // Writes one spelling for each kind of key: UNIQUE, UNIQUE KEY and UNIQUE INDEX all become
    // UNIQUE KEY, and INDEX becomes KEY.
    bool Key(std::string& out) {
        const bool bPrimary = AtWord("PRIMARY");
        if (Word("PRIMARY")) {
            if (!Word("KEY"))
                return Fail(Unexpected());
            out += "PRIMARY KEY";
        } else if (Word("UNIQUE")) {
            out += "UNIQUE KEY";
            if (!Word("KEY"))
                Word("INDEX");
        } else if (Word("FULLTEXT") || Word("SPATIAL")) {
            out += m_t[m_i - 1].text + " KEY";
            if (!Word("KEY"))
                Word("INDEX");
        } else if (Word("KEY") || Word("INDEX")) {
            out += "KEY";
        }
        std::string name;
        // The name is optional; a parenthesis or USING here means the key has none.
        if (!AtPunct("(") && !AtWord("USING")) {
            if (!Identifier(name))
                return Fail(Unexpected());
            out += " " + QuoteName(name);
        }
        // Options are accepted both before and after the column list, hence the second call at the
        // end.
        if (!KeyOptions(out))
            return false;
        if (!Punct("("))
            return Fail(Unexpected());
        out += " (";
        for (bool bFirst = true;; bFirst = false) {
            std::string column;
            if (!Identifier(column))
                return Fail(Unexpected());
            out += (bFirst ? "" : ",") + QuoteName(column);
            // ScratchFits compares this column with the auto-increment one.
            if (bPrimary && bFirst)
                m_primaryFirst = column;
            // A prefix length, as in KEY (title(20)), which indexes the first 20 characters.
            if (Punct("(")) {
                std::string length;
                if (!Take(Kind::Number, length) || !Punct(")"))
                    return Fail(Unexpected());
                out += "(" + length + ")";
            }
            if (Word("ASC"))
                out += " ASC";
            else if (Word("DESC"))
                out += " DESC";
            if (Punct(")"))
                break;
            if (!Punct(","))
                return Fail(Unexpected());
        }
        out += ")";
        return KeyOptions(out);
    }

    // Takes options until a token is none, which is left for the caller; finding no option at all
    // is a success.
    bool KeyOptions(std::string& out) {
        for (;;) {
            if (Word("USING")) {
                if (!Word("BTREE") && !Word("HASH"))
                    return Fail(Unexpected());
                out += " USING " + m_t[m_i - 1].text;
            } else if (Word("COMMENT")) {
                std::string text;
                if (!Take(Kind::String, text))
                    return Fail(Unexpected());
                out += " COMMENT " + QuoteString(text);
            } else if (Word("KEY_BLOCK_SIZE")) {
                Punct("=");
                std::string n;
                if (!Take(Kind::Number, n))
                    return Fail(Unexpected());
                out += " KEY_BLOCK_SIZE=" + n;
            } else {
                return true;
            }
        }
    }

    // Reads a name, an allowed type and then attributes in any order. The comma or parenthesis
    // that ends the column is left for Parse.
    bool Column(std::string& out) {
        std::string name;
        if (!Identifier(name))
            return Fail(m_i < m_t.size() ? "\"" + m_t[m_i].text + "\" is not allowed in a table definition"
                                         : Unexpected());
        out = QuoteName(name) + " ";
        std::string type;
        // An empty type means that the token was no bare word, so the token itself is reported;
        // otherwise the word was read but is not in the list.
        if (!Take(Kind::Word, type) || PlainTypes().count(type) == 0)
            return Fail(type.empty() ? Unexpected() : "the column type " + type + " is not allowed");
        out += type;
        if (type == "DOUBLE" && Word("PRECISION"))
            out += " PRECISION";
        if (Punct("(")) {
            out += "(";
            // ENUM and SET list strings, which are quoted anew; other types take numbers, as in
            // DECIMAL(10,2).
            const bool bList = type == "ENUM" || type == "SET";
            for (bool bFirst = true;; bFirst = false) {
                std::string value;
                if (bList ? !Take(Kind::String, value) : !Take(Kind::Number, value))
                    return Fail(Unexpected());
                out += (bFirst ? "" : ",") + (bList ? QuoteString(value) : value);
                if (Punct(")"))
                    break;
                if (!Punct(","))
                    return Fail(Unexpected());
            }
            out += ")";
        }
        for (;;) {
            if (AtPunct(",") || AtPunct(")"))
                return true;
            // The chain stops at the first match, so the token before the cursor is the attribute
            // that was found.
            if (Word("UNSIGNED") || Word("SIGNED") || Word("ZEROFILL") || Word("AUTO_INCREMENT") ||
                Word("NULL") || Word("BINARY")) {
                out += " " + m_t[m_i - 1].text;
                if (m_t[m_i - 1].text == "AUTO_INCREMENT")
                    m_auto = name;
            } else if (Word("NOT")) {
                // NOT is accepted before NULL alone.
                if (!Word("NULL"))
                    return Fail(Unexpected());
                out += " NOT NULL";
            } else if (Word("DEFAULT")) {
                std::string value;
                if (!Literal(value))
                    return false;
                out += " DEFAULT " + value;
            } else if (Word("ON")) {
                std::string value;
                if (!Word("UPDATE") || !CurrentTimestamp(value))
                    return Fail("ON UPDATE other than CURRENT_TIMESTAMP");
                out += " ON UPDATE " + value;
            } else if (Word("PRIMARY")) {
                if (!Word("KEY"))
                    return Fail(Unexpected());
                out += " PRIMARY KEY";
                m_primaryFirst = name;
            } else if (Word("UNIQUE")) {
                // Takes the optional KEY of UNIQUE KEY; left at the cursor, it would be read on
                // the next turn as a bare KEY, which means the primary key.
                Word("KEY");
                // Dropped for the same reason as the unique keys in Element: the scratch form
                // keeps the primary key alone.
                if (!m_bScratch)
                    out += " UNIQUE KEY";
            } else if (Word("KEY")) {
                // A bare KEY on a column is the server's short form of PRIMARY KEY, so it counts
                // as the primary key's first column.
                out += " KEY";
                m_primaryFirst = name;
            } else if (Word("COMMENT")) {
                std::string text;
                if (!Take(Kind::String, text))
                    return Fail(Unexpected());
                out += " COMMENT " + QuoteString(text);
            } else if (Word("CHARACTER") || Word("CHARSET")) {
                if (m_t[m_i - 1].text == "CHARACTER" && !Word("SET"))
                    return Fail(Unexpected());
                std::string value;
                if (!Setting(value))
                    return Fail(Unexpected());
                out += " CHARACTER SET " + QuoteName(value);
            } else if (Word("COLLATE")) {
                std::string value;
                if (!Setting(value))
                    return Fail(Unexpected());
                out += " COLLATE " + QuoteName(value);
            } else {
                return Fail(m_i < m_t.size()
                                ? "\"" + m_t[m_i].text + "\" is not allowed in a column definition"
                                : Unexpected());
            }
        }
    }

    // The synonyms become CURRENT_TIMESTAMP: NOW() loses its empty parentheses and NOW(6) becomes
    // CURRENT_TIMESTAMP(6). A failure sets no reason, which is left to the caller.
    bool CurrentTimestamp(std::string& out) {
        if (!Word("CURRENT_TIMESTAMP") && !Word("NOW") && !Word("LOCALTIMESTAMP"))
            return false;
        out = "CURRENT_TIMESTAMP";
        if (Punct("(")) {
            std::string precision;
            if (Take(Kind::Number, precision))
                out += "(" + precision + ")";
            if (!Punct(")"))
                return false;
        }
        return true;
    }

    // Accepts constants and the current time but no expressions. A sign is a token of its own, so
    // -5 is put together from the minus and the 5.
    bool Literal(std::string& out) {
        std::string value;
        if (Take(Kind::String, value)) {
            out = QuoteString(value);
            return true;
        }
        if (Take(Kind::Bits, value) || Word("NULL") || Word("TRUE") || Word("FALSE")) {
            out = m_t[m_i - 1].text;
            return true;
        }
        std::string sign;
        if (Punct("-") || Punct("+"))
            sign = m_t[m_i - 1].text;
        if (Take(Kind::Number, value)) {
            out = sign + value;
            return true;
        }
        // A sign goes with a number alone, so -NOW() is refused.
        if (sign.empty() && CurrentTimestamp(out))
            return true;
        return Fail("a default that is no literal");
    }

    // Reads the options after the column list up to the end or a semicolon, which Parse takes.
    // Commas between them and the equals signs may be missing.
    bool TableOptions() {
        bool bEngine = false;
        for (;;) {
            Punct(",");
            if (m_i >= m_t.size() || AtPunct(";"))
                break;
            std::string value;
            if (Word("ENGINE")) {
                Punct("=");
                // The engine named in the text has to be a plain name but is then replaced by that
                // of the form: ENGINE=Aria becomes InnoDB in the ordinary form.
                if (!Setting(value))
                    return Fail(Unexpected());
                m_out += Engine();
                bEngine = true;
            } else if (Word("AUTO_INCREMENT")) {
                Punct("=");
                if (!Take(Kind::Number, value))
                    return Fail(Unexpected());
                m_out += " AUTO_INCREMENT=" + value;
            } else if (Word("DEFAULT") || AtWord("CHARSET") || AtWord("CHARACTER") || AtWord("COLLATE")) {
                // DEFAULT has been taken by now, but the other words were just looked at, so they
                // are still here to be matched.
                if (Word("CHARSET") || (Word("CHARACTER") && Word("SET"))) {
                    Punct("=");
                    if (!Setting(value))
                        return Fail(Unexpected());
                    m_out += " DEFAULT CHARSET=" + QuoteName(value);
                } else if (Word("COLLATE")) {
                    Punct("=");
                    if (!Setting(value))
                        return Fail(Unexpected());
                    m_out += " COLLATE=" + QuoteName(value);
                } else {
                    return Fail(Unexpected());
                }
            } else if (Word("ROW_FORMAT")) {
                Punct("=");
                static const std::set<std::string> formats = {"DEFAULT",   "DYNAMIC", "FIXED", "COMPRESSED",
                                                              "REDUNDANT", "COMPACT", "PAGE"};
                // Checked in the scratch form too, although nothing is written for it there, so
                // that both forms refuse the same values.
                if (!Take(Kind::Word, value) || formats.count(value) == 0)
                    return Fail(Unexpected());
                // The scratch engine takes its own row format.
                if (!m_bScratch)
                    m_out += " ROW_FORMAT=" + value;
            } else if (Word("COMMENT")) {
                Punct("=");
                if (!Take(Kind::String, value))
                    return Fail(Unexpected());
                m_out += " COMMENT=" + QuoteString(value);
            } else {
                return Fail(m_i < m_t.size() ? "the table option \"" + m_t[m_i].text + "\" is not allowed"
                                             : Unexpected());
            }
        }
        // Without an ENGINE option the table would get the server's default engine, so the form's
        // own is added.
        if (!bEngine)
            m_out += Engine();
        return true;
    }
    // A scratch table is written once, read once and dropped: MyISAM keeps no redo or undo for it
    // and reads it through the system's file cache.
    std::string Engine() const { return m_bScratch ? " ENGINE=MyISAM" : " ENGINE=InnoDB"; }

    const std::vector<Token>& m_t;
    std::string m_table;
    bool m_bScratch;
    bool m_bColumn = false;
    std::string m_auto, m_primaryFirst; // the auto-increment column, the primary key's first column
    // The next token to read; equal to the number of tokens at the end, so each look at a token
    // tests it first.
    size_t m_i = 0;
    std::string m_out;
    std::string m_reason;
};

} // namespace

// ASCII letters, digits and underscores, at most 64 of them and no digit first: order_items
// passes, while 2024_log, a-b and a$b do not. The letters are compared as ranges, so the locale
// has no say in what is accepted.
bool IsPlainSQLName(std::string_view name) {
    if (name.empty() || name.size() > 64 || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (const char c : name) {
        const bool bLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!bLetter && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

bool CheckCreateTable(const std::string& text, const std::string& table, std::string& out,
                      CreateTableForm form) {
    std::vector<Token> tokens;
    std::string reason;
    if (!Tokenize(text, tokens, reason)) {
        // On failure out carries the reason, so the return value has to be tested before out is
        // used as a statement.
        out = reason;
        return false;
    }
    Parser parser(tokens, table, form);
    std::string statement;
    if (!parser.Parse(statement)) {
        out = parser.Reason();
        return false;
    }
    // The scratch form drops ordinary keys. With id AUTO_INCREMENT, PRIMARY KEY (code) and KEY
    // (id), the server would refuse the table once KEY (id) is gone. The text is then parsed again
    // in the ordinary form, so a caller asking for Scratch may get an InnoDB table with all its
    // keys. The call goes one level deep, as the ordinary form does not pass this test.
    if (form == CreateTableForm::Scratch && !parser.ScratchFits())
        return CheckCreateTable(text, table, out, CreateTableForm::Ordinary);
    out = statement;
    return true;
}

// The same check for wide strings. Both texts are converted to UTF-8, and out is set in either
// case, to the statement or to the reason.
BOOL CheckCreateTable(LPCTSTR pszText, LPCTSTR pszTable, CString& out, CreateTableForm form) {
    std::string result;
    const bool bOk = CheckCreateTable(CString(pszText).ToUtf8(), CString(pszTable).ToUtf8(), result, form);
    out = CString::FromUtf8(result);
    return bOk ? TRUE : FALSE;
}
