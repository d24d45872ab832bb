#pragma once

// Shared reading rules of the row forms: a row form reads a column map with
// the kind that each column must hold. A missing or NULL column takes the
// row form's default; a value of another kind fails the conversion with
// RecordFormatError, and with it the store's load.

#include "core/errors.h"
#include "store/sqlite/value.h"

#include <QString>
#include <optional>

namespace qd {

// A stored row that its row form cannot read. It is a StorageException, so
// a load that fails on it reports like any other storage failure: the
// message is "Failed to read <table> row", the cause names the column and
// what it held, e.g. `column "item_id": text expected, found integer 5`.
class RecordFormatError : public StorageException {
public:
    RecordFormatError(const QString& table, const QString& column, const QString& problem);

    const QString& table() const { return m_table; }
    const QString& column() const { return m_column; }

private:
    QString m_table;
    QString m_column;
};

// Reads the columns of one row of `table`.
class ColumnReader {
public:
    ColumnReader(const sql::Row& row, QString table) : m_row(row), m_table(std::move(table)) {}

    // A text that must be there: missing, NULL or another kind fails.
    QString requiredText(const QString& column) const;
    // A text, or the default when missing or NULL.
    QString text(const QString& column, const QString& fallback = {}) const;
    // A text, or none when missing or NULL.
    std::optional<QString> optionalText(const QString& column) const;
    // Any number as a real (an integer is taken as a real), or the default.
    double real(const QString& column, double fallback = 0) const;
    // An integer (a real fails), or the default.
    qint64 integer(const QString& column, qint64 fallback = 0) const;
    // True exactly for the integer 1; false for any other integer, missing or
    // NULL. A real, a text or a blob fails.
    bool flag(const QString& column) const;

    [[noreturn]] void fail(const QString& column, const QString& problem) const;

private:
    // The column's value, or nothing when it is missing or NULL.
    const sql::Value* present(const QString& column) const;
    [[noreturn]] void wrongKind(const QString& column, const char* expected,
                                const sql::Value& found) const;

    const sql::Row& m_row;
    QString m_table;
};

} // namespace qd
