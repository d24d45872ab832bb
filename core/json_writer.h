#pragma once

// An ordered JSON value and its writer. QJsonDocument sorts object keys and
// writes the real 2.0 as 2; the formats we exchange with other installations
// fix both, so everything we write goes through here. Reading stays with
// QJsonDocument.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstddef>
#include <optional>
#include <vector>

namespace qd {

class JsonValue {
public:
    enum class Kind { Null, Bool, Integer, Real, String, Array, Object };

    JsonValue() = default; // null
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : m_kind(Kind::Bool), m_bool(b) {}
    // Integers are written as integers ("2"), reals always as reals ("2.0"):
    // the C++ type of the argument decides, never the value.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonValue(T v) : m_kind(Kind::Integer), m_integer(qint64(v)) {}
    template <std::floating_point T>
    JsonValue(T v) : m_kind(Kind::Real), m_real(double(v)) {}
    JsonValue(const QString& s) : m_kind(Kind::String), m_string(s) {}
    JsonValue(const char* utf8) : m_kind(Kind::String), m_string(QString::fromUtf8(utf8)) {}
    // An absent optional is null.
    template <typename T>
    JsonValue(const std::optional<T>& v) : JsonValue(v ? JsonValue(*v) : JsonValue()) {}

    static JsonValue array(std::vector<JsonValue> items = {});
    static JsonValue object();

    Kind kind() const { return m_kind; }

    // Object: sets the member, in place when the key is already there, else
    // after the last one. Array: appends. Both answer *this for chaining.
    JsonValue& insert(const QString& key, JsonValue value);
    JsonValue& append(JsonValue value);

    // Members or elements of an object or array; 0 for anything else.
    std::size_t size() const { return m_items.size(); }
    const QStringList& keys() const { return m_keys; }
    const std::vector<JsonValue>& items() const { return m_items; }

    // UTF-8 JSON text. indent < 0 gives compact text with no blank anywhere;
    // otherwise every member and element goes on its own line, indented by
    // `indent` blanks per level, with ": " after each key. Empty arrays and
    // objects stay "[]" and "{}". A real that is not finite has no JSON form
    // and is written as null.
    QByteArray toJson(int indent = -1) const;

    friend bool operator==(const JsonValue&, const JsonValue&) = default;

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    qint64 m_integer = 0;
    double m_real = 0;
    QString m_string;
    QStringList m_keys;             // objects: the key of each item
    std::vector<JsonValue> m_items; // arrays and objects
};

// A finite real as JSON writes it: the shortest decimal text that reads back
// as the same double, always with a decimal point, so a whole number keeps
// ".0" (2 gives "2.0", 2.5 "2.5", -0.0 "-0.0"). Plain notation from 1e-6 up to
// below 1e21 in magnitude, otherwise an exponent ("1.0e+21", "1.5e-7").
QString jsonRealText(double value);
// The same text appended to UTF-8 output, for writers of large files.
void appendJsonReal(QByteArray& out, double value);


// A text as a quoted JSON string: '"', '\\' and control characters escaped,
// a lone surrogate and U+FEFF as \uXXXX, everything else as it stands.
// U+FEFF written as it stands would be taken for a byte-order mark and
// dropped by readers (QJsonDocument among them) where it begins the text.
QString jsonQuoted(const QString& text);
// The same for UTF-8 text, appended to UTF-8 output: byte for byte what
// jsonQuoted(QString::fromUtf8(utf8)).toUtf8() gives, without the detour
// (which would drop a byte-order mark that begins the text: it is kept).
void appendJsonQuotedUtf8(QByteArray& out, QByteArrayView utf8);

} // namespace qd
