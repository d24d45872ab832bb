/*
 * Reads a value back by its storage class: a reader asks the variant for one alternative and
 * answers an empty optional when another is held, which covers NULL as well as a wrong kind. Only
 * number() looks at two alternatives.
 */
#include "store/sqlite/value.h"

namespace qd::sql {

std::optional<qint64> Value::integer() const
{
    if (auto p = std::get_if<qint64>(&m_data))
        return *p;
    return std::nullopt;
}

std::optional<double> Value::real() const
{
    if (auto p = std::get_if<double>(&m_data))
        return *p;
    return std::nullopt;
}

std::optional<double> Value::number() const
{
    if (auto p = std::get_if<double>(&m_data))
        return *p;
    // The integer 3 answers 3.0; beyond 2^53 the double may no longer hold the integer exactly.
    if (auto p = std::get_if<qint64>(&m_data))
        return double(*p);
    return std::nullopt;
}

std::optional<QString> Value::text() const
{
    if (auto p = std::get_if<QString>(&m_data))
        return *p;
    return std::nullopt;
}

std::optional<QByteArray> Value::blob() const
{
    if (auto p = std::get_if<QByteArray>(&m_data))
        return *p;
    return std::nullopt;
}

QString Value::debugText() const
{
    switch (kind()) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Integer:
        return QStringLiteral("integer %1").arg(*integer());
    case Kind::Real:
        // Seventeen significant digits tell any two doubles apart, so 0.1 shows as
        // 0.10000000000000001.
        return QStringLiteral("real %1").arg(*real(), 0, 'g', 17);
    case Kind::Text:
        return QStringLiteral("text \"%1\"").arg(*text());
    case Kind::Blob:
        return QStringLiteral("blob of %1 bytes").arg(blob()->size());
    }
    return {};
}

} // namespace qd::sql
