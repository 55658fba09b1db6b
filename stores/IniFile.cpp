#include "IniFile.h"
#include "AtomicFile.h"
#include "FileSystem.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// ---- the layout of an INI text, found the way QSettings' reader walks it ----

struct Entry
{
    QString key;            // group/key
    qsizetype start;        // first byte of the line
    qsizetype contentEnd;   // where its line break begins
    qsizetype end;          // after its line break
};

struct Section
{
    QString name;        // the group as a key prefix; "" for [General] and the lines before any group
    qsizetype insertAt;  // where a new key of the group goes: after its last key (or its header)
    QByteArray eol;      // the line break of the line before insertAt ("" at the end of the file)
};

struct Layout
{
    QList<Entry> entries;
    QList<Section> sections;
    QByteArray eol = "\n";  // the file's first line break: for lines added where none is near
    bool broken = false;    // parts of the text that the reader skips, or a quote never closed
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isSpecial(char c) { return c == '=' || c == '\n' || c == '\r' || c == '\\' || c == '"' || c == ';'; }

struct LogicalLine
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equalsPos = -1;
    bool unclosedQuote = false;  // a quote runs to the end of the file
};

// One logical line as QSettings reads it: a line ends at CR, LF or CR LF; quotes and a
// backslash before the break carry it over to the next line; ';' at its start makes it a
// comment, ';' after it ends it.
bool readLine(const QByteArray &data, qsizetype &pos, LogicalLine &line)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    line = LogicalLine();
    qsizetype lineStart = pos;
    while (lineStart < size && isSpace(data.at(lineStart)))
        ++lineStart;
    qsizetype i = lineStart;
    while (i < size) {
        char ch = data.at(i);
        if (!isSpecial(ch)) {
            ++i;
            continue;
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && line.equalsPos == -1)
                line.equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char next = data.at(i++);
                if (i < size) {
                    const char after = data.at(i);
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {  // ';'
            if (i == lineStart + 1) {
                while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                    ++i;
                while (i < size && isSpace(data.at(i)))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    line.unclosedQuote = inQuotes;
    pos = i;
    line.start = lineStart;
    line.length = i - lineStart;
    return line.length > 0;
}
QString unescapedKey(QByteArrayView bytes)
{
    const QString decoded = QString::fromUtf8(bytes);
    QString result;
    const qsizetype size = decoded.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar ch = decoded.at(i);
        if (ch == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (ch != u'%' || i == size - 1) {
            result += ch;
            ++i;
            continue;
        }
        int digits = 2;
        qsizetype first = i + 1;
        if (decoded.at(first) == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code = first + digits <= size ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// The rest of the physical line from `from` (a comment after a value belongs to its line)
// and its line break: CR LF, LF or CR, as the reader ends lines.
void physicalLineEnd(const QByteArray &data, qsizetype from, qsizetype *contentEnd, qsizetype *end)
{
    qsizetype i = from;
    while (i < data.size() && data.at(i) != '\n' && data.at(i) != '\r')
        ++i;
    *contentEnd = i;
    if (i < data.size())
        i += (data.at(i) == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n') ? 2 : 1;
    *end = i;
}

Layout scan(const QByteArray &data)
{
    Layout layout;
    qsizetype pos = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    {
        qsizetype contentEnd = 0, end = 0;
        physicalLineEnd(data, pos, &contentEnd, &end);
        if (end > contentEnd)
            layout.eol = data.mid(contentEnd, end - contentEnd);
    }
    layout.sections.append({QString(), pos, layout.eol});
    QString prefix;
    LogicalLine logical;
    while (readLine(data, pos, logical)) {
        if (logical.unclosedQuote)
            layout.broken = true;
        const QByteArrayView line(data.constData() + logical.start, logical.length);
        qsizetype contentEnd = 0, end = 0;
        physicalLineEnd(data, logical.start + logical.length, &contentEnd, &end);
        const QByteArray eol = data.mid(contentEnd, end - contentEnd);
        if (line.startsWith('[')) {
            qsizetype close = line.indexOf(']');
            if (close < 0) {
                layout.broken = true;
                close = logical.length;
            }
            const QByteArrayView name = line.first(close).sliced(1).trimmed();
            QString section;
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1));
            else
                section = unescapedKey(name);
            prefix = section.isEmpty() ? QString() : section + u'/';
            layout.sections.append({section, end, eol});
            continue;
        }
        if (logical.equalsPos < 0) {
            layout.broken = true;  // neither a group, a key nor a comment: the reader drops it
            continue;
        }
        const QByteArrayView key =
            QByteArrayView(data.constData() + logical.start, logical.equalsPos - logical.start).trimmed();
        layout.entries.append({IniFile::normalisedKey(prefix + unescapedKey(key)), logical.start, contentEnd, end});
        layout.sections.last().insertAt = end;
        layout.sections.last().eol = eol;
    }
    return layout;
}

bool validUtf8(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(data);  // the conversion runs here
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

// ---- values in the text QSettings writes ----

bool isHexDigit(char16_t ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

void escapedString(const QString &str, QByteArray &result)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const bool useCodec = !(str.startsWith(QLatin1String("@ByteArray(")) || str.startsWith(QLatin1String("@Variant(")));
    const qsizetype startPos = result.size();
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qch : str) {
        const char16_t ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(ch)) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0': result += "\\0"; escapeNextIfDigit = true; break;
        case '\a': result += "\\a"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\v': result += "\\v"; break;
        case '"':
        case '\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            if (ch <= 0x1F || (ch >= 0x7F && !useCodec)) {
                result += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (useCodec) {
                result += toUtf8(QStringView(&qch, 1));
            } else {
                result += char(ch);
            }
        }
    }
    if (needsQuotes || (startPos < result.size() && (result.at(startPos) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(startPos, '"');
        result += '"';
    }
}

QString variantText(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QStringLiteral("@ByteArray(") + QLatin1String(v.toByteArray()) + u')';
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString result = v.toString();
        if (result.contains(QChar::Null))
            result = QStringLiteral("@String(") + result + u')';
        else if (result.startsWith(u'@'))
            result.prepend(u'@');
        return result;
    }
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: {
        QByteArray a;
        {
            QDataStream s(&a, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_4_0);
            s << v;
        }
        return QStringLiteral("@Variant(") + QLatin1String(a) + u')';
    }
    }
}

QString sectionOf(const QString &key, QString *local)
{
    const qsizetype slash = key.indexOf(u'/');
    if (slash < 0) {
        *local = key;
        return QString();
    }
    *local = key.mid(slash + 1);
    return key.left(slash);
}

QByteArray sectionHeader(const QString &section)
{
    if (section.isEmpty())
        return "[General]";
    if (section.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return "[%General]";
    return '[' + IniFile::keyText(section) + ']';
}

QByteArray readRaw(const QString &path, bool *readable)
{
    QFile f(path);
    // Missing - also behind a symbolic link that points nowhere yet - reads as empty.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT) {
        *readable = true;
        return {};
    }
    *readable = f.open(QIODevice::ReadOnly);
    return *readable ? f.readAll() : QByteArray();
}

// The lines of `data` that are not valid UTF-8.
QList<QByteArray> badLines(const QByteArray &data)
{
    QList<QByteArray> bad;
    qsizetype from = 0;
    while (from < data.size()) {
        qsizetype contentEnd = 0, end = 0;
        physicalLineEnd(data, from, &contentEnd, &end);
        const QByteArray line = data.mid(from, contentEnd - from);
        if (!validUtf8(line))
            bad.append(line);
        from = end;
    }
    return bad;
}

// Keeps the damaged bytes beside the file, once: a copy that already holds every one of
// `evidence` (the whole text, or the lines with bad bytes that the file keeps) is enough.
// False when no copy exists and none could be made (*error says why).
bool keepAside(const QString &path, const QByteArray &bytes, const QList<QByteArray> &evidence, QString *error)
{
    QString aside;
    for (int n = 1;; ++n) {
        aside = path + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n));
        QFile existing(aside);
        if (!existing.exists())
            break;
        if (!existing.open(QIODevice::ReadOnly))
            continue;
        const QByteArray kept = existing.readAll();
        if (std::all_of(evidence.begin(), evidence.end(), [&](const QByteArray &e) { return kept.contains(e); }))
            return true;
    }
    if (!AtomicFile::replace(aside, bytes, error))
        return false;
    qWarning("%s cannot be read completely; its bytes were kept in %s", qPrintable(path), qPrintable(aside));
    return true;
}

// ---- reading values: the text QSettings' reader takes, parsed here from the bytes read once ----
//
// A file replaced between two reads (ours and QSettings' own, which goes by name) would be
// compared with the wrong bytes and taken for damaged; so the one read is parsed here, to the
// values QSettings gives for the same text.

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void chopBlanks(QString &s, qsizetype keep)
{
    while (s.size() > keep && (s.endsWith(u' ') || s.endsWith(u'\t')))
        s.chop(1);
}

// The text after '=': one string, or a list where unquoted commas separate items. Quotes group,
// backslash escapes (C letters, \xHEX and \OCTAL of any length, a line break carried over),
// blanks around unquoted items dropped. Returns whether it is a list.
bool unescapedValue(QByteArrayView in, QString &text, QStringList &items)
{
    QStringDecoder utf8(QStringDecoder::Utf8);  // one decoder: a character may span two runs
    bool isList = false, inQuotes = false, quoted = false;
    qsizetype i = 0;
    const qsizetype n = in.size();
    const auto skipBlanks = [&] {
        while (i < n && (in[i] == ' ' || in[i] == '\t'))
            ++i;
    };
    skipBlanks();
    qsizetype keep = text.size();  // trailing blanks before this came from escapes or quotes
    bool chopAtEnd = true;
    while (i < n) {
        const char c = in[i];
        if (c == '\\') {
            if (++i >= n) {
                chopAtEnd = false;
                break;
            }
            const char e = in[i++];
            static const char simple[] = "a\ab\bf\fn\nr\rt\tv\v\"\"??''\\\\";
            const char *hit = nullptr;
            for (const char *p = simple; *p; p += 2)
                if (*p == e)
                    hit = p;
            if (hit) {
                text += QLatin1Char(hit[1]);
            } else if (e == 'x' || (e >= '0' && e <= '7')) {
                if (e == 'x' && i >= n) {
                    chopAtEnd = false;
                    break;
                }
                const int base = e == 'x' ? 16 : 8;
                const auto digit = [base](char d) { return base == 16 ? hexValue(d) : (d >= '0' && d <= '7' ? d - '0' : -1); };
                if (e == 'x' && digit(in[i]) < 0) {
                    keep = text.size();
                    continue;
                }
                char16_t code = e == 'x' ? 0 : char16_t(e - '0');
                while (i < n && digit(in[i]) >= 0)
                    code = char16_t(code * base + digit(in[i++]));
                text += QChar(code);
                if (i >= n) {
                    chopAtEnd = false;
                    break;
                }
            } else if (e == '\n' || e == '\r') {
                if (i < n && (in[i] == '\n' || in[i] == '\r') && in[i] != e)
                    ++i;
            }  // any other character after a backslash is dropped
            keep = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                keep = text.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!quoted)
                chopBlanks(text, keep);
            isList = true;
            items.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
            keep = 0;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && in[j] != '\\' && in[j] != '"' && in[j] != ',')
            ++j;
        text += utf8.decode(in.sliced(i, j - i));
        i = j;
    }
    if (chopAtEnd && !quoted)
        chopBlanks(text, keep);
    if (isList)
        items.append(text);
    return isList;
}

// "@Rect(1 2 3 4)" and the like: the blank-separated words between the parentheses.
QStringList words(const QString &s, qsizetype open)
{
    QStringList result;
    QString word;
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u')') {
            result.append(word);
        } else if (c == u' ') {
            result.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return result;
}

// The value a text stands for: the @-forms QSettings writes for other types, else the text.
QVariant textValue(const QString &s)
{
    if (!s.startsWith(u'@'))
        return s;
    if (s.endsWith(u')')) {
        if (s.startsWith(QLatin1String("@ByteArray(")))
            return QStringView(s).sliced(11).chopped(1).toLatin1();
        if (s.startsWith(QLatin1String("@String(")))
            return QStringView(s).sliced(8).chopped(1).toString();
        if (s.startsWith(QLatin1String("@Variant("))) {
            QByteArray bytes = QStringView(s).sliced(9).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            QVariant v;
            stream >> v;
            return v;
        }
        if (s.startsWith(QLatin1String("@Rect("))) {
            const QStringList a = words(s, 5);
            if (a.size() == 4)
                return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (s.startsWith(QLatin1String("@Size("))) {
            const QStringList a = words(s, 5);
            if (a.size() == 2)
                return QSize(a[0].toInt(), a[1].toInt());
        } else if (s.startsWith(QLatin1String("@Point("))) {
            const QStringList a = words(s, 6);
            if (a.size() == 2)
                return QPoint(a[0].toInt(), a[1].toInt());
        } else if (s == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (s.startsWith(QLatin1String("@@")))
        return s.mid(1);
    return s;
}

// A list stays a string list ("@@" unescaped) unless an item is an @-form: then every item
// becomes its value.
QVariant listValue(const QStringList &items)
{
    QStringList out = items;
    for (QString &item : out) {
        if (!item.startsWith(u'@'))
            continue;
        if (item.size() < 2 || item.at(1) != u'@') {
            QVariantList values;
            for (const QString &original : items)
                values.append(textValue(original));
            return values;
        }
        item.remove(0, 1);
    }
    return out;
}

struct Parsed
{
    QMap<QString, QVariant> values;  // every key as the file spells it (group/key)
    bool failed = false;             // a line neither a group, a key nor a comment; a group header without ']'
};

// The reader's two passes: the text is cut into groups (a group that appears twice is read as
// one, its parts in file order), then each group's lines become keys, groups in name order, a
// later key of the same name replacing an earlier one.
Parsed parseText(const QByteArray &data)
{
    Parsed parsed;
    QMap<QString, QByteArray> groups;
    QString group;
    qsizetype groupStart = 0;
    qsizetype pos = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    LogicalLine line;
    const auto flush = [&](qsizetype upTo) {
        QByteArray &part = groups[group];
        if (!part.isEmpty())
            part += '\n';
        part += data.mid(groupStart, upTo - groupStart);
    };
    while (readLine(data, pos, line)) {
        const QByteArrayView text(data.constData() + line.start, line.length);
        if (!text.startsWith('['))
            continue;
        flush(line.start);
        qsizetype close = text.indexOf(']');
        if (close < 0) {
            parsed.failed = true;
            close = text.size();
        }
        const QByteArrayView name = text.first(close).sliced(1).trimmed();
        if (name.compare("general", Qt::CaseInsensitive) == 0)
            group.clear();
        else if (name.compare("%general", Qt::CaseInsensitive) == 0)
            group = QString::fromLatin1(name.sliced(1)) + u'/';
        else
            group = unescapedKey(name) + u'/';
        groupStart = pos;
    }
    flush(data.size());

    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        const QByteArray &part = g.value();
        qsizetype at = 0;
        while (readLine(part, at, line)) {
            const QByteArrayView text(part.constData() + line.start, line.length);
            if (line.equalsPos < 0) {
                if (!text.startsWith(';'))
                    parsed.failed = true;
                continue;
            }
            const qsizetype eq = line.equalsPos - line.start;
            const QString key = g.key() + unescapedKey(text.first(eq).trimmed());
            QString single;
            QStringList items;
            parsed.values.insert(key, unescapedValue(text.sliced(eq + 1), single, items) ? listValue(items)
                                                                                         : textValue(single));
        }
    }
    return parsed;
}

// The keys and values QSettings lists for the text: its key list holds every key as spelled,
// and a value is looked up under the key's normal form ("a//b" finds "a/b", or nothing).
QMap<QString, QVariant> readValues(const Parsed &parsed)
{
    QMap<QString, QVariant> result;
    for (auto it = parsed.values.cbegin(); it != parsed.values.cend(); ++it) {
        const QString key = IniFile::normalisedKey(it.key());
        result.insert(key, it.key().isEmpty() ? QVariant() : parsed.values.value(key));
    }
    return result;
}

} // namespace

QString IniFile::normalisedKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        if (c == u'/' && (out.isEmpty() || out.endsWith(u'/')))
            continue;
        out += c;
    }
    if (out.endsWith(u'/'))
        out.chop(1);
    return out;
}

QByteArray IniFile::keyText(const QString &key)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QByteArray result;
    for (const QChar qc : key) {
        uint ch = qc.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            result += char(ch);
        } else if (ch <= 0xFF) {
            result += '%';
            result += hexDigits[ch / 16];
            result += hexDigits[ch % 16];
        } else {
            result += "%U";
            QByteArray hex;
            for (int j = 0; j < 4; ++j) {
                hex.prepend(hexDigits[ch % 16]);
                ch >>= 4;
            }
            result += hex;
        }
    }
    return result;
}

QByteArray IniFile::valueText(const QVariant &value)
{
    QByteArray out;
    const int type = value.metaType().id();
    if (type == QMetaType::QStringList || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        if (items.isEmpty())
            return "@Invalid()";
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                out += ", ";
            escapedString(variantText(items[i]), out);
        }
        return out;
    }
    escapedString(variantText(value), out);
    return out;
}

QByteArray IniFile::wholeFileText(const QMap<QString, QVariant> &map)
{
    QMap<QString, QList<QPair<QString, QVariant>>> sections;
    for (auto it = map.begin(); it != map.end(); ++it) {
        QString local;
        const QString section = sectionOf(it.key(), &local);
        sections[section].append({local, it.value()});
    }
    QByteArray out;
    for (auto s = sections.begin(); s != sections.end(); ++s) {
        if (!out.isEmpty())
            out += '\n';
        out += sectionHeader(s.key()) + '\n';
        for (const auto &kv : s.value())
            out += keyText(kv.first) + '=' + valueText(kv.second) + '\n';
    }
    return out;
}

IniFile::IniFile(const QString &path, const QString &factoryPath) : path(path), factory(factoryPath)
{
    load();
}

void IniFile::load()
{
    bool readable = true;
    text = readRaw(path, &readable);
    disk.clear();
    damage = Damage::None;
    unreadable = !readable;
    if (unreadable) {
        // Writing over a file we cannot read would lose it; every write fails instead.
        values.clear();
        touched.clear();
        return;
    }
    const Parsed parsed = parseText(text);
    disk = readValues(parsed);

    const Layout layout = scan(text);
    QSet<QString> scanned;
    for (const Entry &e : layout.entries)
        scanned.insert(e.key);
    QSet<QString> read;
    for (auto it = disk.begin(); it != disk.end(); ++it)
        read.insert(it.key());
    // A byte-order mark before a group header counts as a line of its own to the reader,
    // although every key reads as without it: that file is judged without the mark.
    const bool readerFailed = parsed.failed && (!text.startsWith("\xef\xbb\xbf") || parseText(text.mid(3)).failed);
    if (layout.broken || readerFailed || text.contains('\0') || scanned != read)
        damage = Damage::Structure;
    else if (!validUtf8(text))
        damage = Damage::Bytes;

    values = disk;
    touched.clear();
    if (damage == Damage::None)
        return;
    QString asideError;
    keptAside = keepAside(path, text, evidence(), &asideError);
    if (!keptAside)
        qWarning("%s cannot be read completely; keeping a copy failed: %s", qPrintable(path), qPrintable(asideError));
    if (damage == Damage::Structure && !factory.isEmpty() && QFileInfo::exists(factory)) {
        const IniFile factoryFile(factory);
        for (const QString &key : factoryFile.allKeys()) {
            if (!values.contains(key))
                values.insert(key, factoryFile.value(key));
        }
    }
}

QList<QByteArray> IniFile::evidence() const
{
    return damage == Damage::Bytes ? badLines(text) : QList<QByteArray>{text};
}

QVariant IniFile::value(const QString &key, const QVariant &defaultValue) const
{
    return values.value(normalisedKey(key), defaultValue);
}

bool IniFile::contains(const QString &key) const
{
    return values.contains(normalisedKey(key));
}

QStringList IniFile::childKeys(const QString &group) const
{
    const QString g = normalisedKey(group);
    const QString prefix = g.isEmpty() ? QString() : g + u'/';
    QStringList keys;
    for (auto it = values.lowerBound(prefix); it != values.end() && it.key().startsWith(prefix); ++it) {
        const QString rest = it.key().mid(prefix.size());
        if (!rest.contains(u'/'))
            keys.append(rest);
    }
    return keys;
}

void IniFile::setValue(const QString &key, const QVariant &value)
{
    const QString k = normalisedKey(key);
    if (k.isEmpty())
        return;
    values.insert(k, value);
    touched.insert(k);
}

void IniFile::remove(const QString &key)
{
    const QString k = normalisedKey(key);
    const QString prefix = k.isEmpty() ? QString() : k + u'/';
    for (auto it = values.begin(); it != values.end();) {
        if (it.key() == k || it.key().startsWith(prefix)) {
            touched.insert(it.key());
            it = values.erase(it);
        } else {
            ++it;
        }
    }
}

QByteArray IniFile::editedText() const
{
    if (damage == Damage::Structure)
        return wholeFileText(values);

    const Layout layout = scan(text);
    struct Edit
    {
        qsizetype start, end;
        QByteArray with;
    };
    QList<Edit> edits;
    QMap<QString, QList<QByteArray>> newSections;  // groups the file does not have yet
    QList<QString> order(touched.begin(), touched.end());
    std::sort(order.begin(), order.end());
    for (const QString &key : order) {
        QString local;
        const QString section = sectionOf(key, &local);
        const bool present = values.contains(key);
        const QByteArray line = present ? keyText(local) + '=' + valueText(values.value(key)) : QByteArray();
        bool replaced = false;
        for (const Entry &e : layout.entries) {
            if (e.key != key)
                continue;
            // The first line of the key takes the new text and keeps its own line break;
            // later lines of the same key (and a removed key) go with their line break.
            if (replaced || !present)
                edits.append({e.start, e.end, QByteArray()});
            else
                edits.append({e.start, e.contentEnd, line});
            replaced = true;
        }
        if (replaced || !present)
            continue;
        const Section *target = nullptr;
        for (const Section &s : layout.sections) {
            if (s.name == section)
                target = &s;  // the last group of that name, as the reader lets it win
        }
        if (target)
            edits.append({target->insertAt, target->insertAt, line + (target->eol.isEmpty() ? layout.eol : target->eol)});
        else
            newSections[section].append(line);
    }
    // Back to front, so that earlier positions stay valid; inserts at one place keep key order.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.start > b.start; });
    QByteArray out = text;
    for (auto it = edits.begin(); it != edits.end();) {
        auto same = it;
        QByteArray inserted;
        qsizetype end = it->end;
        while (same != edits.end() && same->start == it->start) {
            inserted += same->with;
            end = std::max(end, same->end);
            ++same;
        }
        // A last line without a line break gets one before anything is added after it.
        if (it->start == out.size() && !out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r')
            && !inserted.isEmpty())
            inserted.prepend(layout.eol);
        out.replace(it->start, end - it->start, inserted);
        it = same;
    }
    // New groups go to the end, in the line break the file ends with.
    QByteArray eol = layout.eol;
    if (out.endsWith("\r\n"))
        eol = "\r\n";
    else if (out.endsWith('\r') || out.endsWith('\n'))
        eol = out.right(1);
    for (auto s = newSections.begin(); s != newSections.end(); ++s) {
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
            out += eol;
        if (!out.isEmpty())
            out += eol;
        out += sectionHeader(s.key()) + eol;
        for (const QByteArray &line : s.value())
            out += line + eol;
    }
    return out;
}

bool IniFile::sync()
{
    if (touched.isEmpty())
        return true;
    // Someone else may have changed the file since it was read: the changes go on top of
    // what is there now.
    bool readable = true;
    const QByteArray now = readRaw(path, &readable);
    if (readable && now != text) {
        QMap<QString, QVariant> changed;
        const QSet<QString> keys = touched;
        for (const QString &k : keys) {
            if (values.contains(k))
                changed.insert(k, values.value(k));
        }
        load();
        for (const QString &k : keys) {
            if (changed.contains(k))
                values.insert(k, changed.value(k));
            else
                values.remove(k);
            touched.insert(k);
        }
    }
    if (!readable || unreadable) {
        error = QStringLiteral("cannot read ") + path;
        values = disk;
        touched.clear();
        return false;
    }
    // The bytes the reader could not read are lost by a write unless a copy of them exists.
    if (damage != Damage::None && !keptAside) {
        QString asideError;
        keptAside = keepAside(path, text, evidence(), &asideError);
        if (!keptAside) {
            error = QStringLiteral("it cannot be read completely and keeping a copy failed: ") + asideError;
            values = disk;
            touched.clear();
            return false;
        }
    }
    const QByteArray out = editedText();
    // Changes that leave the file's bytes as they are (a page storing what it read, at every
    // start) cost no write and no sync: the file on disk already holds them.
    if (out == text && readable && QFileInfo::exists(path)) {
        disk = values;
        touched.clear();
        error.clear();
        return true;
    }
    // A missing folder is made, as QSettings does for a new file.
    if (!FileSystem::makeFolders(QFile::encodeName(QFileInfo(path).absolutePath()))) {
        error = QStringLiteral("cannot make the folder of ") + path + QStringLiteral(": ")
                + QString::fromLocal8Bit(std::strerror(errno));
        values = disk;
        touched.clear();
        return false;
    }
    if (!AtomicFile::replace(path, out, &error)) {
        values = disk;
        touched.clear();
        return false;
    }
    text = out;
    disk = values;
    touched.clear();
    damage = Damage::None;
    error.clear();
    return true;
}
