#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <concepts>
#include <cstddef>
#include <optional>
#include <variant>

namespace qd::sql {

// One SQLite value with its storage class kept: a column that holds the
// integer 1 reads back as an integer, not as 1.0 or "1". Row forms rely on
// the kind (a flag is true only for the integer 1).
class Value {
public:
    enum class Kind { Null, Integer, Real, Text, Blob };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(qint64(b ? 1 : 0)) {}
    template <std::integral T>
    Value(T v) : m_data(qint64(v)) {}
    template <std::floating_point T>
    Value(T v) : m_data(double(v)) {}
    Value(const QString& text) : m_data(text) {}
    Value(const char* utf8) : m_data(QString::fromUtf8(utf8)) {}
    Value(const QByteArray& blob) : m_data(blob) {}
    // An absent optional is NULL.
    template <typename T>
    Value(const std::optional<T>& v) : Value(v ? Value(*v) : Value()) {}

    Kind kind() const { return Kind(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // Each answers a value only when the kind matches; no conversions.
    std::optional<qint64> integer() const;
    std::optional<double> real() const;
    std::optional<QString> text() const;
    std::optional<QByteArray> blob() const;
    // A real, or an integer read as a real (a figure stored as 3 or 3.0).
    std::optional<double> number() const;

    // A readable form for messages and test output, e.g. "integer 1".
    QString debugText() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> m_data;
};

// A row as a column map: column name to value. Also the input of
// Database::insert and Database::update.
using Row = QMap<QString, Value>;

} // namespace qd::sql
