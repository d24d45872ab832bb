/*
 * Builds ordered JSON values and turns them into text. An object holds its keys and values in two
 * lists matched by index, so both must grow together. toJson writes scalars itself and hands
 * containers to write, which calls toJson for the scalars inside and itself for nested containers.
 * Finite or not, reals get their text from realText, for values in a tree and for callers that
 * stream bytes alike. Strings have one path for QString and one for UTF-8, and the two must give
 * the same bytes.
 */
#include "core/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdlib>

namespace qd {

JsonValue JsonValue::array(std::vector<JsonValue> items)
{
    JsonValue v;
    v.m_kind = Kind::Array;
    v.m_items = std::move(items);
    return v;
}

JsonValue JsonValue::object()
{
    JsonValue v;
    v.m_kind = Kind::Object;
    return v;
}

JsonValue& JsonValue::insert(const QString& key, JsonValue value)
{
    Q_ASSERT(m_kind == Kind::Object);
    // A linear search, so building an object of many keys costs time in the square of their
    // number. A repeated key keeps its first place and takes the new value.
    const qsizetype at = m_keys.indexOf(key);
    if (at >= 0) {
        m_items[std::size_t(at)] = std::move(value);
    } else {
        m_keys.append(key);
        m_items.push_back(std::move(value));
    }
    return *this;
}

JsonValue& JsonValue::append(JsonValue value)
{
    Q_ASSERT(m_kind == Kind::Array);
    m_items.push_back(std::move(value));
    return *this;
}

namespace {

// The real's JSON text into buf (at least 64 bytes); answers its length.
int realText(char* buf, double value)
{
    char* out = buf;
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return 4;
    }
    if (value == 0) {
        // -0.0 compares equal to 0, so only the sign bit tells them apart.
        if (std::signbit(value))
            *out++ = '-';
        std::memcpy(out, "0.0", 3);
        return int(out - buf) + 3;
    }

    // The shortest digits that read back as the same double, e.g. "1.25e+02".
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* e = std::find(sci, res.ptr, 'e');
    char digits[32];
    int k = 0;
    // Drops the sign and the point: "-1.25e+02" leaves the digits 125 and k = 3.
    for (const char* c = sci; c < e; ++c)
        if (*c >= '0' && *c <= '9')
            digits[k++] = *c;
    int exponent = 0;
    // from_chars takes a minus but no plus, so a '+' is stepped over first.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), res.ptr, exponent);
    const int point = exponent + 1; // digits before the decimal point

    auto put = [&out](const char* from, int n) {
        std::memcpy(out, from, std::size_t(n));
        out += n;
    };
    if (value < 0)
        *out++ = '-';
    // 1e21 has exponent 21 and point 22, the first to need an exponent; 1e-6 has point -5 and is
    // still written out as 0.000001, while 1e-7 has point -6 and is not.
    if (point > 21 || point <= -6) {
        *out++ = digits[0];
        *out++ = '.';
        if (k > 1)
            put(digits + 1, k - 1);
        else
            *out++ = '0';
        put(exponent < 0 ? "e-" : "e+", 2);
        // Writing the exponent afresh drops the padding of the scientific form: e-07 becomes e-7.
        out = std::to_chars(out, buf + 64, std::abs(exponent)).ptr;
    } else if (point >= k) {
        // 1500 has the digits 15 and point 4, so two zeros follow them before ".0".
        put(digits, k);
        for (int i = k; i < point; ++i)
            *out++ = '0';
        put(".0", 2);
    } else if (point > 0) {
        // 125.5 has the digits 1255 and point 3: three go before the decimal point, one after.
        put(digits, point);
        *out++ = '.';
        put(digits + point, k - point);
    } else {
        // 0.00125 has the digits 125 and point -2, so two zeros stand between "0." and the digits.
        put("0.", 2);
        for (int i = 0; i < -point; ++i)
            *out++ = '0';
        put(digits, k);
    }
    return int(out - buf);
}

} // namespace

QString jsonRealText(double value)
{
    char buf[64];
    return QString::fromLatin1(buf, realText(buf, value));
}

void appendJsonReal(QByteArray& out, double value)
{
    char buf[64];
    out.append(buf, realText(buf, value));
}

void appendJsonQuotedUtf8(QByteArray& out, QByteArrayView utf8)
{
    static const char* const hex = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype n = utf8.size();
    // Text that is not UTF-8 goes the long way, which mends it the way a
    // QString would.
    bool ascii = true;
    // ASCII is valid UTF-8 as it is, so text that passes this scan skips the validity check.
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = p[i] < 0x80;
    if (!ascii && !utf8.isValidUtf8()) {
        QString text = QString::fromUtf8(utf8);
        if (utf8.startsWith("\xEF\xBB\xBF"))
            text.prepend(QChar(0xFEFF)); // fromUtf8 drops it
        out += jsonQuoted(text).toUtf8();
        return;
    }
    out += '"';
    qsizetype run = 0; // start of the bytes not yet copied
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        // EF BB BF is U+FEFF in UTF-8. i is left on its last byte because the loop adds one more,
        // and the next run starts right after it.
        if (c == 0xEF && i + 2 < n && p[i + 1] == 0xBB && p[i + 2] == 0xBF) {
            out.append(utf8.data() + run, i - run);
            out += "\\ufeff";
            i += 2;
            run = i + 1;
            continue;
        }
        // Bytes from 0x80 up pass here too, so multi-byte characters are copied whole within a
        // run.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char esc[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            out.append(esc, 6);
        }
        }
    }
    out.append(utf8.data() + run, n - run);
    out += '"';
}

QString jsonQuoted(const QString& text)
{
    static const char* const hex = "0123456789abcdef";
    auto unicodeEscape = [](QString& out, char16_t c) {
        out += QLatin1String("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(hex[(c >> shift) & 0xF]);
    };

    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // continue acts on the for loop, so a character with a short escape skips the tests below
        // the switch.
        switch (c) {
        case u'"': out += QLatin1String("\\\""); continue;
        case u'\\': out += QLatin1String("\\\\"); continue;
        case u'\b': out += QLatin1String("\\b"); continue;
        case u'\f': out += QLatin1String("\\f"); continue;
        case u'\n': out += QLatin1String("\\n"); continue;
        case u'\r': out += QLatin1String("\\r"); continue;
        case u'\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        if (c < 0x20 || c == 0xFEFF) {
            unicodeEscape(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // Both halves are copied in one turn; ++i steps over the low one, which would
            // otherwise be met alone next and escaped.
            out += text.at(i);
            out += text.at(++i);
        } else if (QChar::isSurrogate(c)) {
            // UTF-8 has no form for half a pair; the escape keeps it.
            unicodeEscape(out, c);
        } else {
            out += QChar(c);
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

void newLine(QByteArray& out, int indent, int level)
{
    out += '\n';
    out += QByteArray(qsizetype(indent) * level, ' ');
}

void write(QByteArray& out, const JsonValue& v, int indent, int level)
{
    using Kind = JsonValue::Kind;
    // Scalars never come back here from toJson, so the two functions calling each other always
    // ends.
    if (v.kind() != Kind::Array && v.kind() != Kind::Object) {
        out += v.toJson();
        return;
    }

    const bool isObject = v.kind() == Kind::Object;
    out += isObject ? '{' : '[';
    if (v.size() == 0) {
        out += isObject ? '}' : ']';
        return;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0)
            out += ',';
        // An indent of 0 still breaks the lines, only without blanks; a negative one leaves them
        // out.
        if (indent >= 0)
            newLine(out, indent, level + 1);
        if (isObject) {
            out += jsonQuoted(v.keys().at(qsizetype(i))).toUtf8();
            out += indent >= 0 ? ": " : ":";
        }
        write(out, v.items()[i], indent, level + 1);
    }
    // The closing bracket goes one level above its items: with an indent of 2, members of the
    // outermost object start after two blanks and its brace after none.
    if (indent >= 0)
        newLine(out, indent, level);
    out += isObject ? '}' : ']';
}

} // namespace

QByteArray JsonValue::toJson(int indent) const
{
    switch (m_kind) {
    case Kind::Null: return QByteArrayLiteral("null");
    case Kind::Bool: return m_bool ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case Kind::Integer: return QByteArray::number(m_integer);
    // Latin-1 loses nothing here, as realText gives ASCII only.
    case Kind::Real: return jsonRealText(m_real).toLatin1();
    case Kind::String: return jsonQuoted(m_string).toUtf8();
    case Kind::Array:
    case Kind::Object: break;
    }
    QByteArray out;
    write(out, *this, indent, 0);
    return out;
}

} // namespace qd
