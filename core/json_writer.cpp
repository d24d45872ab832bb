#include "core/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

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

QString jsonRealText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // The shortest digits that read back as the same double, e.g. "1.25e+02".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto e = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (sci[i] >= '0' && sci[i] <= '9')
            digits += sci[i];
    }
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const int k = int(digits.size());
    const int point = exponent + 1; // digits before the decimal point

    std::string out = value < 0 ? "-" : "";
    if (point > 21 || point <= -6) {
        out += digits[0];
        out += '.';
        out += k > 1 ? digits.substr(1) : std::string("0");
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    } else if (point >= k) {
        out += digits + std::string(std::size_t(point - k), '0') + ".0";
    } else if (point > 0) {
        out += digits.substr(0, std::size_t(point)) + '.' + digits.substr(std::size_t(point));
    } else {
        out += "0." + std::string(std::size_t(-point), '0') + digits;
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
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
        if (c < 0x20) {
            unicodeEscape(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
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
        if (indent >= 0)
            newLine(out, indent, level + 1);
        if (isObject) {
            out += jsonQuoted(v.keys().at(qsizetype(i))).toUtf8();
            out += indent >= 0 ? ": " : ":";
        }
        write(out, v.items()[i], indent, level + 1);
    }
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
