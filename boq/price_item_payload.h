#pragma once

// Price-list items handed over by the companion price-list application as a
// small JSON object, pasted from the clipboard or dropped as ".json" files:
// reading the object, the row it becomes, and the drop guard that ignores
// the same item dropped twice in quick succession.

#include "core/enums.h"
#include "store/rows/computation_rows_use_cases.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace qd {

class Clock;
class ComputationRowsNotifier;

inline constexpr const char* kPriceListItemType = "price_list_item";
// The longest clipboard text (UTF-16 code units) and file (bytes) read.
inline constexpr qsizetype kPriceItemPayloadLimit = 65536;
inline constexpr qint64 kDropGuardMicros = 800'000;

// A listed key present with another JSON type: the whole payload is refused.
class InvalidPriceItemPayload : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PriceListItemPayload {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> description;
    double unitPrice = 0;
    UnitType unit = UnitType::m2;
    QString category;
    double laborPercent = 0;
    double materialPercent = 0;
    double equipmentPercent = 0;
    double overheadPercent = 0;
    RentalType rentalType = RentalType::none;
    bool isSafety = false;

    // Missing or null keys take their defaults; numbers are clamped. Throws
    // InvalidPriceItemPayload on a wrong type.
    static PriceListItemPayload read(const QJsonObject& object);

    // The new row: "name" when not empty, else "description"; the note is
    // "description" whenever it is given.
    NewRowFields toNewRowFields() const;
};

// Whether a JSON object is a price-list item at all ("type").
bool isPriceListItem(const QJsonObject& object);

// The object of a clipboard text: only 1 to 65536 UTF-16 code units are
// decoded; none when the text is not a price-list item.
std::optional<QJsonObject> priceItemFromClipboardText(const QString& text);

// The confirmations: "✓ " and "name", else "description" (missing keys
// only), else nothing (paste) or "Item" (drop).
QString pasteConfirmation(const QJsonObject& object);
QString dropConfirmation(const QJsonObject& object);

// Reads the payload and appends its row through the rows holder (work type
// newConstruction). Throws, before anything is added, on a wrong type.
void addRowFromPriceListPayload(ComputationRowsNotifier& rows, const QJsonObject& object);

// The same item dropped again less than 800 ms after the accepted drop is
// ignored; an ignored drop does not renew the time.
class PriceItemDropGuard {
public:
    // True when the drop goes ahead (then it becomes the last drop).
    bool admit(const std::optional<QString>& id, const QDateTime& now);

private:
    std::optional<QString> m_lastId;
    std::optional<QDateTime> m_lastTime;
};

// Takes dropped files one after another: ".json" (exact case) files of at
// most 65536 bytes holding a price-list item go to `add` with their
// confirmation ("✓ " and the name, else the description, else "Item"); the
// rest are skipped. A file whose reading, decoding or adding throws is
// skipped with the error line. Writes the "[main_drop] " debug lines
// through `debug` (qDebug when not given).
class PriceItemFileDrop {
public:
    using Add = std::function<void(const QJsonObject& payload, const QString& confirmation)>;

    PriceItemFileDrop(const Clock& clock, Add add, std::function<void(const QString&)> debug = {});

    void onFilesDropped(const QStringList& paths);

private:
    void debug(const QString& line) const;

    const Clock& m_clock;
    Add m_add;
    std::function<void(const QString&)> m_debug;
    PriceItemDropGuard m_guard; // shared by every drop on one grid
};

} // namespace qd
