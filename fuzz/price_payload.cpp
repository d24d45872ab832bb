// Price-list items handed over as JSON, both ways the grid takes them: a
// pasted clipboard text and a dropped ".json" file. Every payload accepted
// must give a row whose numbers are finite and within their ranges, and
// the two ways must agree on what they accept.

#include "boq/price_item_payload.h"
#include "core/clock.h"
#include "fuzz/fuzz_support.h"

#include <QJsonDocument>

namespace qd::fuzz {

void initialize() {}

namespace {

void checkRow(const NewRowFields& row)
{
    checkFinite(row.basic.unitPrice, "a pasted unit price");
    check(row.basic.unitPrice >= 0, "a pasted unit price is not negative");
    for (const double percent : {row.laborPercent, row.materialPercent, row.equipmentPercent, row.overheadPercent}) {
        checkFinite(percent, "a pasted cost percent");
        check(percent >= 0 && percent <= 100, "a pasted cost percent lies within 0 to 100");
    }
    for (const auto& dimension : {row.basic.length, row.basic.width, row.basic.height})
        if (dimension)
            checkFinite(*dimension, "a pasted dimension");
}

// The row of an accepted payload; false when it is refused for a wrong type.
bool readRow(const QJsonObject& payload)
{
    try {
        checkRow(PriceListItemPayload::read(payload).toNewRowFields());
        return true;
    } catch (const InvalidPriceItemPayload&) {
        return false;
    }
}

} // namespace

} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const QByteArray bytes = bytesOf(data, size);

    const std::optional<QJsonObject> pasted = priceItemFromClipboardText(QString::fromUtf8(bytes));
    if (pasted) {
        check(isPriceListItem(*pasted), "a pasted object is a price-list item");
        readRow(*pasted);
        pasteConfirmation(*pasted);
    }

    static const FakeClock clock;
    std::optional<QJsonObject> dropped;
    PriceItemFileDrop drop(
        clock,
        [&dropped](const QJsonObject& payload, const QString& confirmation) {
            check(!confirmation.isEmpty(), "a dropped item is confirmed");
            // The grid's own add refuses a wrong type the same way.
            if (!readRow(payload))
                throw InvalidPriceItemPayload("wrong type");
            dropped = payload;
        },
        [](const QString&) {});
    drop.onFilesDropped({writeScratchFile(QStringLiteral("item.json"), bytes)});

    // The clipboard takes at most 65536 UTF-16 units, a file 65536 bytes:
    // within both, they accept the same objects.
    if (bytes.size() <= kPriceItemPayloadLimit && QString::fromUtf8(bytes).size() <= kPriceItemPayloadLimit &&
        QString::fromUtf8(bytes).toUtf8() == bytes)
        check(!dropped || pasted, "a dropped file is accepted only when the same text pasted is");
    return 0;
}
