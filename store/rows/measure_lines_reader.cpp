// The direct reader of the usual measure-line text. Opening a project works
// out every row's figures from its lines, so this runs once per row, where a
// QJsonDocument for each took a fair share of the open.
//
// Whatever it takes must read exactly as through QJsonDocument and
// MeasureLine::fromJson, so it takes only what it is sure of and gives up on
// the rest (escapes, control characters, duplicate or other keys, nesting,
// values of another kind, numbers outside strict JSON, a negative zero,
// numbers that overflow or underflow).

#include "store/rows/measure_lines_reader_p.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace qd::detail {

namespace {

class UsualReader {
public:
    explicit UsualReader(QByteArrayView json) : m_p(json.data()), m_end(json.data() + json.size()) {}

    // Skips JSON blanks; then takes `c` when it comes next.
    bool take(char c)
    {
        blanks();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    bool atEnd()
    {
        blanks();
        return m_p == m_end;
    }

    // Takes a null when it comes next.
    bool null()
    {
        blanks();
        if (m_end - m_p < 4 || m_p[0] != 'n' || m_p[1] != 'u' || m_p[2] != 'l' || m_p[3] != 'l')
            return false;
        m_p += 4;
        return true;
    }

    // A quoted text without escapes or control characters, its UTF-8 valid.
    std::optional<QByteArrayView> plainText()
    {
        if (!take('"'))
            return std::nullopt;
        const char* begin = m_p;
        bool ascii = true;
        while (m_p < m_end && *m_p != '"') {
            const auto byte = static_cast<unsigned char>(*m_p);
            if (byte < 0x20 || byte == '\\')
                return std::nullopt;
            ascii = ascii && byte < 0x80;
            ++m_p;
        }
        if (m_p == m_end)
            return std::nullopt;
        const QByteArrayView text(begin, m_p++ - begin);
        if (!ascii && !text.isValidUtf8())
            return std::nullopt;
        return text;
    }

    // A number as strict JSON writes it, read to the nearest double as Qt
    // does (whole numbers through a 64-bit integer are the same double).
    std::optional<double> number()
    {
        blanks();
        const char* begin = m_p;
        const bool negative = m_p < m_end && *m_p == '-';
        if (negative)
            ++m_p;
        bool nonZeroDigit = false;
        if (m_p < m_end && *m_p == '0') {
            ++m_p;
        } else {
            if (!digits(nonZeroDigit))
                return std::nullopt;
        }
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            if (!digits(nonZeroDigit))
                return std::nullopt;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            bool ignored = false;
            if (!digits(ignored))
                return std::nullopt;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(begin, m_p, value);
        if (error != std::errc() || end != m_p || !std::isfinite(value))
            return std::nullopt;
        // Qt refuses a number that underflows to zero, and reads "-0" as the
        // integer 0.
        if (value == 0 && (nonZeroDigit || negative))
            return std::nullopt;
        return value;
    }

private:
    void blanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // One or more decimal digits.
    bool digits(bool& nonZero)
    {
        const char* begin = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
            nonZero = nonZero || *m_p != '0';
            ++m_p;
        }
        return m_p != begin;
    }

    const char* m_p;
    const char* m_end;
};

// A bit of its own for each key a line has, 0 for any other.
unsigned keyBit(char key)
{
    switch (key) {
    case 'n': return 1u << 0;
    case 'a': return 1u << 1;
    case 'b': return 1u << 2;
    case 'c': return 1u << 3;
    case 't': return 1u << 4;
    case 'f': return 1u << 5;
    case 'r': return 1u << 6;
    default: return 0;
    }
}

// One object's members into `line`; false where the object is not usual.
bool readMembers(UsualReader& reader, MeasureLine& line)
{
    if (reader.take('}'))
        return true;
    unsigned seen = 0;
    do {
        const auto key = reader.plainText();
        if (!key || key->size() != 1)
            return false;
        const char k = key->front();
        const unsigned bit = keyBit(k);
        if (!bit || (seen & bit))
            return false;
        seen |= bit;
        if (!reader.take(':'))
            return false;
        if (reader.null())
            continue;
        if (k == 't' || k == 'f') {
            const auto text = reader.plainText();
            if (!text)
                return false;
            if (k == 't')
                line.label = QString::fromUtf8(*text);
            else
                line.calcMode = parseCalcMode(QString::fromUtf8(*text));
            continue;
        }
        const auto value = reader.number();
        if (!value)
            return false;
        switch (k) {
        case 'n': line.count = value; break;
        case 'a': line.length = value; break;
        case 'b': line.width = value; break;
        case 'c': line.height = value; break;
        default: line.density = value; break;
        }
    } while (reader.take(','));
    return reader.take('}');
}

} // namespace

std::optional<QList<MeasureLine>> readUsualMeasureLines(QByteArrayView json)
{
    UsualReader reader(json);
    if (!reader.take('['))
        return std::nullopt;
    QList<MeasureLine> lines;
    // One line an object: room for as many as the text has braces (one in a
    // label only makes room for one more), within reason.
    qsizetype objects = 0;
    for (const char *p = json.data(), *end = p + json.size(); objects < 32; ++objects) {
        p = static_cast<const char*>(std::memchr(p, '{', std::size_t(end - p)));
        if (!p)
            break;
        ++p;
    }
    lines.reserve(objects);
    if (!reader.take(']')) {
        do {
            if (!reader.take('{'))
                return std::nullopt;
            MeasureLine line;
            if (!readMembers(reader, line))
                return std::nullopt;
            lines.append(std::move(line));
        } while (reader.take(','));
        if (!reader.take(']'))
            return std::nullopt;
    }
    if (!reader.atEnd())
        return std::nullopt;
    return lines;
}

} // namespace qd::detail
