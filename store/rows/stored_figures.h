#pragma once

// A stored row's quantity and total columns are derived figures: they hold
// what the row's fields give (computeRowFigures). Rows stored before every
// writer worked them out (a project file's open kept the file's figures)
// are put right when the database is opened.

namespace qd {

namespace sql {
class Database;
}

// Writes the quantity and total of every row, live or in the bin, whose
// columns differ from what its fields give, in one transaction; answers how
// many rows were put right. It looks first without writing, so an open that
// finds every row right takes no write lock. A row whose fields the rows
// holder could not read, or whose figures are not finite, is left as it is.
int settleStoredRowFigures(sql::Database& db);

} // namespace qd
