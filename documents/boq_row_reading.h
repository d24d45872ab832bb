#pragma once

// What the delimited-text and xlsx readers share: the columns a header line
// names, a data line's cells read into an import row with the checks that
// refuse a row out of range, and the texts and numbers of its cells.

#include "documents/boq_file_reader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <unordered_map>
#include <vector>

namespace qd::boq_reading {

inline constexpr std::array kColumns{BoqColumn::description, BoqColumn::unitPrice, BoqColumn::quantity,
                              BoqColumn::length,      BoqColumn::width,     BoqColumn::height,
                              BoqColumn::unit,        BoqColumn::notes,     BoqColumn::section,
                              BoqColumn::total};

// A row's cells as views into the text they were read from (or into the
// few texts a quoted field had to be rebuilt in).
using CellViews = std::vector<QStringView>;

QStringView cellAt(const CellViews& cells, int index);

QString cleanText(const QString& cell);
// Below U+0300 (where combining marks begin) every text is already
// composed, so only a cell holding a higher character needs normalizing.
bool mayNeedComposing(QStringView cell);
QString cleanText(QStringView cell);

// cleanText for the texts that repeat down a file (sections, notes): each
// is kept once and every row that holds it shares it, instead of a copy of
// its own. Bounded, so a file of texts all different costs a lookup a row.
class RepeatedTexts {
public:
    QString operator()(QStringView cell)
    {
        if (mayNeedComposing(cell))
            return cleanText(cell);
        const QStringView text = cell.trimmed();
        if (text.isEmpty())
            return text.toString();
        if (const auto found = m_texts.find(text); found != m_texts.end())
            return found->second;
        QString owned = text.toString();
        if (m_texts.size() < kKept) {
            const QStringView key = owned; // the text's characters stay where they are
            m_texts.emplace(key, owned);
        }
        return owned;
    }

private:
    static constexpr std::size_t kKept = 1024;
    struct Hash {
        std::size_t operator()(QStringView v) const { return qHash(v); }
    };
    std::unordered_map<QStringView, QString, Hash> m_texts;
};

struct ColumnMap {
    std::array<int, kColumns.size()> index{};
    int operator[](BoqColumn c) const { return index[std::size_t(c)]; }
};

ColumnMap findColumns(const QStringList& rawHeader);

// parseImportNumber without a text of its own: a plain figure ("-1 234,5",
// "12.50") is read from a small buffer; anything else goes the long way.
double importNumber(QStringView cell);
UnitType unitOf(QStringView cell);

enum class RowOutcome { read, noDescription, outOfRange };

// Reads one data line into `row`. A line whose price, quantity or total
// would not be a finite number once stored (a total over a tiny quantity,
// dimensions whose product overflows or underflows to 0) is refused: the
// store cannot keep it, and it must not take the file's other lines along.
RowOutcome readRow(const CellViews& cells, const ColumnMap& columns, RepeatedTexts& repeated, BoqImportRow& row);

// The reason given for lines refused by readRow, e.g. "Lines 4, 9
// skipped: ...". Long lists are cut: the count says how many there were.
QString outOfRangeText(const QList<int>& numbers, const char* one, const char* many);

} // namespace qd::boq_reading
