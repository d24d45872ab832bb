#include "store/rows/stored_figures.h"

#include "store/rows/computation_row.h"
#include "store/sqlite/database.h"

#include <vector>

namespace qd {

namespace {

struct Correction {
    qint64 rowid = 0;
    RowFigures figures;
};

// The columns of the row's measurement, read as the rows holder reads them
// (ComputationRowRecord::fromMap): a value of another kind makes the row
// unreadable, and it is left alone.
class MeasureReader {
public:
    explicit MeasureReader(const sql::Statement& statement) : m_statement(statement) {}

    std::optional<ComputationRow> read()
    {
        m_column = 1; // after the rowid
        m_ok = true;
        ComputationRow row;
        row.multiplier = optionalReal().value_or(1);
        row.length = optionalReal();
        row.width = optionalReal();
        row.height = optionalReal();
        row.manualQuantity = optionalReal();
        if (const std::optional<QByteArrayView> mode = optionalText())
            row.calcMode = parseCalcMode(QString::fromUtf8(*mode));
        row.calcDensity = optionalReal();
        const std::optional<QByteArrayView> lines = optionalText();
        row.unitPrice = optionalReal().value_or(0);
        if (!m_ok)
            return std::nullopt;
        if (lines)
            row.measureLines = parseMeasureLinesUtf8(*lines);
        return row;
    }

    // The stored figure at the column after the measurement's, `index` 0
    // for the quantity and 1 for the total.
    std::optional<double> stored(int index) const
    {
        return m_statement.column(kFirstFigure + index).number();
    }

    static constexpr int kFirstFigure = 10;

private:
    std::optional<double> optionalReal()
    {
        const sql::Value v = m_statement.column(m_column++);
        if (v.isNull())
            return std::nullopt;
        if (const auto n = v.number())
            return n;
        m_ok = false;
        return std::nullopt;
    }
    std::optional<QByteArrayView> optionalText()
    {
        const int column = m_column++;
        switch (m_statement.columnKind(column)) {
        case sql::Value::Kind::Null: return std::nullopt;
        case sql::Value::Kind::Text: return m_statement.columnUtf8(column);
        default: m_ok = false; return std::nullopt;
        }
    }

    const sql::Statement& m_statement;
    int m_column = 1;
    bool m_ok = true;
};

// The rows whose stored figures differ from their fields'; the first one
// only when `firstOnly`.
std::vector<Correction> corrections(sql::Database& db, bool firstOnly)
{
    sql::Statement statement(db, QStringLiteral(
        "SELECT rowid, multiplier, length, width, height, manual_quantity, calc_mode, calc_density, "
        "measure_lines, unit_price, quantity, total FROM computation_rows"));
    MeasureReader reader(statement);
    std::vector<Correction> found;
    while (statement.step()) {
        const std::optional<ComputationRow> row = reader.read();
        if (!row || !measuresFinite(*row))
            continue;
        const RowFigures figures = computeRowFigures(*row);
        if (reader.stored(0) == figures.quantity && reader.stored(1) == figures.total)
            continue;
        found.push_back({*statement.column(0).integer(), figures});
        if (firstOnly)
            break;
    }
    return found;
}

} // namespace

int settleStoredRowFigures(sql::Database& db)
{
    if (corrections(db, true).empty())
        return 0;
    sql::Transaction transaction(db);
    // Looked at again inside the transaction: another connection may have
    // written meanwhile.
    const std::vector<Correction> found = corrections(db, false);
    {
        sql::Statement update(db, QStringLiteral("UPDATE computation_rows SET quantity = ?, total = ? WHERE rowid = ?"));
        for (const Correction& c : found) {
            update.reset();
            update.bindReal(1, c.figures.quantity);
            update.bindReal(2, c.figures.total);
            update.bindInteger(3, c.rowid);
            update.step();
        }
    }
    transaction.commit();
    return int(found.size());
}

} // namespace qd
