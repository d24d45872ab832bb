/*
 * Turns the loosely typed values of a stored row into the kind a row form asks for. Each reader
 * first asks present() for the value, which treats a missing column and NULL alike, then tries the
 * accepted kinds and ends in wrongKind() when none fits. Failures all leave through fail(), which
 * adds the table name to the exception.
 */
#include "store/records/record_format.h"

namespace qd {

RecordFormatError::RecordFormatError(const QString& table, const QString& column,
                                     const QString& problem)
    : StorageException(QStringLiteral("Failed to read %1 row").arg(table),
                       QStringLiteral("column \"%1\": %2").arg(column, problem)),
      m_table(table), m_column(column) {}

const sql::Value* ColumnReader::present(const QString& column) const
{
    // The result points into the row that the reader refers to, so that row must outlive the
    // reader and stay unchanged while the pointer is in use.
    const auto it = m_row.constFind(column);
    if (it == m_row.constEnd() || it->isNull())
        return nullptr;
    return &*it;
}

void ColumnReader::fail(const QString& column, const QString& problem) const
{
    throw RecordFormatError(m_table, column, problem);
}

void ColumnReader::wrongKind(const QString& column, const char* expected,
                             const sql::Value& found) const
{
    fail(column, QStringLiteral("%1 expected, found %2")
                     .arg(QLatin1String(expected), found.debugText()));
}

QString ColumnReader::requiredText(const QString& column) const
{
    const sql::Value* v = present(column);
    if (!v)
        fail(column, QStringLiteral("text expected, found nothing"));
    if (auto t = v->text())
        return *t;
    // wrongKind never returns, which is why no return statement follows it here or in the other
    // readers.
    wrongKind(column, "text", *v);
}

QString ColumnReader::text(const QString& column, const QString& fallback) const
{
    return optionalText(column).value_or(fallback);
}

std::optional<QString> ColumnReader::optionalText(const QString& column) const
{
    const sql::Value* v = present(column);
    if (!v)
        return std::nullopt;
    if (auto t = v->text())
        return t;
    wrongKind(column, "text", *v);
}

double ColumnReader::real(const QString& column, double fallback) const
{
    const sql::Value* v = present(column);
    if (!v)
        return fallback;
    // A real is tried first, then an integer is widened. Integers beyond 2^53 may lose their last
    // digits in a double.
    if (auto r = v->real())
        return *r;
    if (auto i = v->integer())
        return double(*i);
    wrongKind(column, "number", *v);
}

qint64 ColumnReader::integer(const QString& column, qint64 fallback) const
{
    const sql::Value* v = present(column);
    if (!v)
        return fallback;
    if (auto i = v->integer())
        return *i;
    wrongKind(column, "integer", *v);
}

bool ColumnReader::flag(const QString& column) const
{
    const sql::Value* v = present(column);
    if (!v)
        return false;
    // Only 1 counts as set: a stored 2 or -1 is false, not an error.
    if (auto i = v->integer())
        return *i == 1;
    wrongKind(column, "integer", *v);
}

} // namespace qd
