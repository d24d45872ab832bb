// Number and time texts from outside: imported and typed numbers
// (parseImportNumber, parseDecimal, parseNumber, parseAmount), unit texts,
// and stored times as other installations may have written them
// (parseStoredTime). Numbers read are finite; a time read is valid and its
// stored text reads back as the same text. The local zone has daylight
// saving, so that skipped and repeated hours are met.

#include "core/format.h"
#include "documents/boq_file_reader.h"
#include "fuzz/fuzz_support.h"
#include "store/records/stored_time.h"

#include <QDateTime>

#include <ctime>

namespace qd::fuzz {

void initialize()
{
    qputenv("TZ", "Europe/Paris");
    tzset();
}

} // namespace qd::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qd;
    using namespace qd::fuzz;
    const QString text = QString::fromUtf8(bytesOf(data, size));

    checkFinite(parseImportNumber(text), "an imported number");
    for (const std::optional<double> typed :
         {parseDecimal(text), parseNumber(text), parseAmount(text, CurrencyType::eur),
          parseAmount(text, CurrencyType::fcfa), parseAmount(text, CurrencyType::usd)})
        if (typed)
            checkFinite(*typed, "a typed number");
    parseUnitText(text);

    if (const std::optional<QDateTime> time = parseStoredTime(text)) {
        check(time->isValid(), "a stored time read is valid");
        const QString stored = storedTimeText(*time);
        check(!stored.isEmpty(), "a stored time read can be written");
        const std::optional<QDateTime> again = parseStoredTime(stored);
        check(again.has_value(), "a written stored time reads back");
        check(storedTimeText(*again) == stored, "a written stored time reads back the same");
    }
    return 0;
}
