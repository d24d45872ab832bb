// Price-list items from the companion application: reading the JSON object,
// the row it becomes and the drop guard.

#include "boq/price_item_payload.h"

#include "core/clock.h"
#include "core/errors.h"
#include "store/rows/computation_rows_notifier.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace qd {

namespace {

// Turns a price-list item in JSON into a new computation row, from the clipboard or from dropped
// files. Both ways first recognise the object by its "type"; PriceListItemPayload::read then
// checks and clamps the keys, and toNewRowFields maps them to the row. The clipboard functions
// leave a wrong type to the caller as an exception. PriceItemFileDrop filters files, asks its
// guard about repeats, passes the object to a callback and catches errors file by file.
constexpr double kMaxUnitPrice = 1'000'000'000'000.0;

bool absent(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

[[noreturn]] void wrongType(const char* key)
{
    throw InvalidPriceItemPayload(QStringLiteral("\"%1\" has the wrong type").arg(QLatin1String(key)).toStdString());
}

// An empty string counts as present and comes back as a set value; only a missing or null key
// gives none.
std::optional<QString> textOf(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v))
        return std::nullopt;
    if (!v.isString())
        wrongType(key);
    return v.toString();
}

// A missing key gives 0 whatever the range, so the range should include 0. For a percentage 120
// becomes 100 and -5 becomes 0.
double numberOf(const QJsonObject& o, const char* key, double low, double high)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v))
        return 0;
    if (!v.isDouble())
        wrongType(key);
    const double x = v.toDouble();
    // A NaN cannot come out of JSON; clamp what can.
    return std::clamp(x, low, high);
}

// "✓ " and the name, else the description (missing keys only), else the
// fallback.
QString confirmationOf(const QJsonObject& o, const QString& fallback)
{
    // Reads leniently: a key of another type is passed over instead of throwing. An empty "name"
    // still wins and leaves just the check mark, while toNewRowFields would go on to the
    // description.
    for (const char* key : {"name", "description"}) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isString())
            return QStringLiteral("✓ ") + v.toString();
    }
    return QStringLiteral("✓ ") + fallback;
}

} // namespace

PriceListItemPayload PriceListItemPayload::read(const QJsonObject& o)
{
    PriceListItemPayload p;
    p.id = textOf(o, "id");
    p.name = textOf(o, "name");
    p.description = textOf(o, "description");
    p.unitPrice = numberOf(o, "unitPrice", 0, kMaxUnitPrice);
    p.unit = parseUnitType(textOf(o, "unitType").value_or(QStringLiteral("m2")));
    p.category = textOf(o, "category").value_or(QString());
    p.laborPercent = numberOf(o, "laborPercent", 0, 100);
    p.materialPercent = numberOf(o, "materialPercent", 0, 100);
    p.equipmentPercent = numberOf(o, "equipmentPercent", 0, 100);
    p.overheadPercent = numberOf(o, "overheadPercent", 0, 100);
    p.rentalType = parseRentalType(textOf(o, "rentalType").value_or(QStringLiteral("none")));
    // Only the JSON value true counts; a missing key, 1 or "true" gives false without throwing.
    p.isSafety = o.value(QLatin1String("isSafety")) == QJsonValue(true);
    return p;
}

NewRowFields PriceListItemPayload::toNewRowFields() const
{
    NewRowFields f;
    f.basic.category = CategoryType::newConstruction;
    f.basic.description = name && !name->isEmpty() ? *name : description.value_or(QString());
    f.basic.unitPrice = unitPrice;
    // Set even when the description already serves as the row's text because the name is empty.
    f.basic.customNote = description;
    f.basic.unit = unit;
    f.sectionName = category;
    f.laborPercent = laborPercent;
    f.materialPercent = materialPercent;
    f.equipmentPercent = equipmentPercent;
    f.overheadPercent = overheadPercent;
    f.rentalType = rentalType;
    f.isSafety = isSafety;
    f.priceListItemId = id;
    return f;
}

bool isPriceListItem(const QJsonObject& object)
{
    return object.value(QLatin1String("type")) == QJsonValue(QLatin1String(kPriceListItemType));
}

std::optional<QJsonObject> priceItemFromClipboardText(const QString& text)
{
    // The length is checked before the text is converted and parsed, so a huge clipboard costs
    // nothing.
    if (text.isEmpty() || text.size() > kPriceItemPayloadLimit)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !isPriceListItem(doc.object()))
        return std::nullopt;
    return doc.object();
}

void addRowFromPriceListPayload(ComputationRowsNotifier& rows, const QJsonObject& object)
{
    // The payload is read in full before addRow is called, so a wrong type leaves the rows
    // untouched.
    rows.addRow(PriceListItemPayload::read(object).toNewRowFields());
}

QString pasteConfirmation(const QJsonObject& object)
{
    return confirmationOf(object, QString());
}

QString dropConfirmation(const QJsonObject& object)
{
    return confirmationOf(object, QStringLiteral("Item"));
}

bool PriceItemDropGuard::admit(const std::optional<QString>& id, const QDateTime& now)
{
    // Milliseconds are brought to microseconds for the comparison: 500 ms gives 500000 and is
    // refused, 800 ms gives 800000 and is admitted. A drop without an id is always admitted. Only
    // the last admitted drop is remembered, so A, B, A in quick succession all pass.
    if (id && id == m_lastId && m_lastTime && m_lastTime->msecsTo(now) * 1000 < kDropGuardMicros)
        return false;
    m_lastId = id;
    m_lastTime = now;
    return true;
}

// The clock is held by reference and has to outlive this object.
PriceItemFileDrop::PriceItemFileDrop(const Clock& clock, Add add, std::function<void(const QString&)> debug)
    : m_clock(clock), m_add(std::move(add)), m_debug(std::move(debug))
{
}

void PriceItemFileDrop::debug(const QString& line) const
{
    if (m_debug)
        m_debug(line);
    else
        qDebug().noquote() << line;
}

void PriceItemFileDrop::onFilesDropped(const QStringList& paths)
{
    debug(QStringLiteral("[main_drop] onDragDone with %1 file(s)").arg(paths.size()));
    for (const QString& path : paths) {
        debug(QStringLiteral("[main_drop]   path=") + path);
        if (!path.endsWith(QLatin1String(".json"), Qt::CaseSensitive))
            continue;
        // The try block sits inside the loop, so one failing file does not stop those after it.
        try {
            const QFileInfo info(path);
            // Checked on its own because QFileInfo reports size 0 for a missing file, which would
            // pass the limit.
            if (!info.exists())
                throw std::runtime_error(("Cannot find " + path).toStdString());
            if (info.size() > kPriceItemPayloadLimit)
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            if (error.error != QJsonParseError::NoError)
                throw std::runtime_error(error.errorString().toStdString());
            if (!doc.isObject())
                throw std::runtime_error("the file does not hold a JSON object");
            const QJsonObject object = doc.object();
            if (!isPriceListItem(object))
                continue;
            const QJsonValue idValue = object.value(QLatin1String("id"));
            // An id that is not a string counts as none here and so passes the guard.
            const std::optional<QString> id =
                idValue.isString() ? std::optional<QString>(idValue.toString()) : std::nullopt;
            if (!m_guard.admit(id, m_clock.now())) {
                // The guard refuses only drops that have an id, so *id holds a value here.
                debug(QStringLiteral("[main_drop] DUPLICATE drop ignored (id=") + *id + QStringLiteral(" within ")
                      + QString::number(kDropGuardMicros / 1000) + QStringLiteral("ms)"));
                continue;
            }
            m_add(object, dropConfirmation(object));
        } catch (const std::exception& e) {
            // C++ keeps no stack trace of an exception: the line break stays.
            debug(QStringLiteral("[main_drop] error processing drop: ") + errorText(e) + QLatin1Char('\n'));
        }
    }
}

} // namespace qd
