/*
 * Checks the runner's win32 helpers and icon writer on plain values, without calling Windows here:
 * rectangles scaled by a DPI, UTF-16 turned into UTF-8, wide argv entries turned into arguments,
 * and .ico files. In the table-driven tests a _data slot fills the rows that the slot of the same
 * name fetches, once per row. The icon tests take files apart with readIconFile, which does not
 * rely on windowsIconFile, so the written layout is checked by separate code.
 */
#include "runner/app_icon.h"
#include "runner/win32/command_line.h"
#include "runner/win32/window_geometry.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <QtTest>

using namespace qd::runner;

namespace {

// The view borrows the string's storage without a copy, so it is valid only while s is alive and
// unchanged. The length is passed along, so nothing depends on a closing zero.
std::u16string_view utf16(const QString& s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())};
}

// Puts units together one by one, so a test can hold lone or reversed surrogates, which decoding a
// UTF-8 literal would not give.
QString fromUnits(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

// Sizes are in pixels, with the stored 0 already turned into 256; data is the image still in its
// encoded form.
struct IconEntry {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    QByteArray data;
};

// Reads an .ico file's directory and the bytes of each image; none when the
// file is not one.
std::optional<QList<IconEntry>> readIconFile(const QByteArray& file)
{
    // The header is three little-endian 16-bit numbers: 0, the type (1 for an icon) and the image
    // count. The length is tested first, so that no read goes past the end.
    if (file.size() < 6 || qFromLittleEndian<quint16>(file.constData()) != 0
        || qFromLittleEndian<quint16>(file.constData() + 2) != 1)
        return std::nullopt;
    const int count = qFromLittleEndian<quint16>(file.constData() + 4);
    // Each directory entry takes 16 bytes, so nine images need 6 + 16 x 9 = 150 bytes before any
    // image data.
    if (file.size() < 6 + 16 * count)
        return std::nullopt;
    QList<IconEntry> entries;
    for (int i = 0; i < count; ++i) {
        const char* e = file.constData() + 6 + 16 * i;
        const quint32 size = qFromLittleEndian<quint32>(e + 8);
        const quint32 offset = qFromLittleEndian<quint32>(e + 12);
        // Widened to 64 bits before the addition, as the sum of two 32-bit values could wrap round
        // and pass the check.
        if (qint64(offset) + size > file.size())
            return std::nullopt;
        IconEntry entry;
        // One byte cannot hold 256, so the format stores 0 for it. Without the cast, 128 would
        // read as -128 where char is signed.
        entry.width = quint8(e[0]) == 0 ? 256 : quint8(e[0]);
        entry.height = quint8(e[1]) == 0 ? 256 : quint8(e[1]);
        entry.bitsPerPixel = qFromLittleEndian<quint16>(e + 6);
        entry.data = file.mid(offset, size);
        entries.append(entry);
    }
    // A count of 0 ends here with an empty list, which still counts as a value, so callers compare
    // the sizes as well.
    return entries;
}

} // namespace

class TestWindowsLayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowScaledByMonitorDpi_data()
    {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<QRect>("logical");
        QTest::addColumn<QRect>("physical");
        const QRect window(10, 10, 1280, 720);
        QTest::newRow("100 %") << 96u << window << QRect(10, 10, 1280, 720);
        QTest::newRow("150 %") << 144u << window << QRect(15, 15, 1920, 1080);
        // 10 x 120 / 96 is 12.5 and must become 12; rounding would give 13.
        QTest::newRow("125 % cut, not rounded") << 120u << window << QRect(12, 12, 1600, 900);
        QTest::newRow("175 %") << 168u << window << QRect(17, 17, 2240, 1260);
        QTest::newRow("200 %") << 192u << window << QRect(20, 20, 2560, 1440);
        // 100 / 96 has no exact binary fraction: 720 x 100 / 96 is exactly 750.
        QTest::newRow("100 dpi lands on whole numbers") << 100u << QRect(96, 10, 1280, 720)
                                                        << QRect(100, 10, 1333, 750);
        // The cut goes towards zero, not downwards: -7 x 144 / 96 is -10.5 and becomes -10, not
        // -11.
        QTest::newRow("monitor left of the main one") << 144u << QRect(-10, -7, 1280, 720)
                                                       << QRect(-15, -10, 1920, 1080);
    }
    void windowScaledByMonitorDpi()
    {
        QFETCH(unsigned, dpi);
        QFETCH(QRect, logical);
        QFETCH(QRect, physical);
        const WindowRect r = scaledWindowRect(logical.x(), logical.y(), logical.width(), logical.height(), dpi);
        QCOMPARE(QRect(r.x, r.y, r.width, r.height), physical);
    }

    void utf16ToUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("ASCII path") << QStringLiteral("C:\\a b\\x.qrdevis") << QByteArray("C:\\a b\\x.qrdevis");
        QTest::newRow("two-byte letters") << QString::fromUtf8("Métré") << QByteArray("M\xC3\xA9tr\xC3\xA9");
        // 0x07FF is the largest value that fits in two bytes and 0x0800 the smallest that needs
        // three, so a limit off by one shows here.
        QTest::newRow("last two-byte, first three-byte") << fromUnits({0x07FF, 0x0800})
                                                         << QByteArray("\xDF\xBF\xE0\xA0\x80");
        QTest::newRow("euro sign and Greek") << QString::fromUtf8("€ Ω") << QByteArray("\xE2\x82\xAC \xCE\xA9");
        QTest::newRow("last unit before the surrogates, first after")
            << fromUnits({0xD7FF, 0xE000, 0xFFFF}) << QByteArray("\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF");
        // The pair gives 0x10000 + 0 x 0x400 + 0 = 0x10000, the first code point that takes four
        // bytes.
        QTest::newRow("surrogate pair, first plane above") << fromUnits({0xD800, 0xDC00})
                                                           << QByteArray("\xF0\x90\x80\x80");
        // The pair gives 0x10000 + 0x3FF x 0x400 + 0x3FF = 0x10FFFF, the highest code point there
        // is.
        QTest::newRow("surrogate pair, last code point") << fromUnits({0xDBFF, 0xDFFF})
                                                         << QByteArray("\xF4\x8F\xBF\xBF");
        QTest::newRow("CJK project name") << QString::fromUtf8("项目.qrdevis")
                                          << QByteArray("\xE9\xA1\xB9\xE7\x9B\xAE.qrdevis");
        // From this row on a surrogate lacks its partner, and the whole result must be empty, with
        // no partial text and no replacement character.
        QTest::newRow("lone high surrogate at the end") << fromUnits({u'a', 0xD800}) << QByteArray();
        QTest::newRow("high surrogate before a letter") << fromUnits({0xD83D, u'x', u'y'}) << QByteArray();
        QTest::newRow("lone low surrogate") << fromUnits({u'a', 0xDC00, u'b'}) << QByteArray();
        QTest::newRow("pair in the wrong order") << fromUnits({0xDC00, 0xD800}) << QByteArray();
        // The last two units form a valid pair, but the first has no low surrogate after it, so
        // the text is refused as a whole.
        QTest::newRow("two high surrogates") << fromUnits({0xD800, 0xD800, 0xDC00}) << QByteArray();
    }
    void utf16ToUtf8()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        const std::string out = convertUtf16ToUtf8(utf16(text));
        QCOMPARE(QByteArray::fromStdString(out), utf8);
    }

    void argumentsAfterProgramPath_data()
    {
        QTest::addColumn<QStringList>("argv");
        QTest::addColumn<QStringList>("expected");
        const QString program = QStringLiteral("C:\\Program Files\\Quorel Devis\\pavanel_app.exe");
        QTest::newRow("program only") << QStringList{program} << QStringList{};
        QTest::newRow("one quoted path") << QStringList{program, QStringLiteral("C:\\a b\\x.qrdevis")}
                                         << QStringList{QStringLiteral("C:\\a b\\x.qrdevis")};
        QTest::newRow("outside the ANSI code page")
            << QStringList{program, QString::fromUtf8("D:\\Δουλειά\\项目.qrdevis")}
            << QStringList{QString::fromUtf8("D:\\Δουλειά\\项目.qrdevis")};
        QTest::newRow("empty argument kept") << QStringList{program, QString(""), QStringLiteral("x")}
                                             << QStringList{QString(""), QStringLiteral("x")};
        // The first argument ends in a lone high surrogate and converts to nothing; it must still
        // hold its place, or the next one would move up.
        QTest::newRow("invalid argument empty, the next kept")
            << QStringList{program, fromUnits({u'a', 0xD800}), QStringLiteral("ok")}
            << QStringList{QString(""), QStringLiteral("ok")};
    }
    void argumentsAfterProgramPath()
    {
        QFETCH(QStringList, argv);
        QFETCH(QStringList, expected);
        // The pointers refer into the strings of argv, which must stay unchanged until the call
        // returns. No lengths are passed, so the closing zero that utf16() provides is needed.
        std::vector<const char16_t*> raw;
        for (const QString& a : argv)
            raw.push_back(reinterpret_cast<const char16_t*>(a.utf16()));
        const std::vector<std::string> args = argumentsFromWideArgv(int(raw.size()), raw.data());
        QStringList got;
        for (const std::string& a : args)
            got.append(QString::fromStdString(a));
        QCOMPARE(got, expected);
    }

    void argumentsWithoutEntries()
    {
        // With a count of 0 the null array must not be read. Below, a null entry becomes an empty
        // argument instead of ending the list.
        QVERIFY(argumentsFromWideArgv(0, nullptr).empty());
        const char16_t* withHole[] = {u"prog", nullptr, u"x"};
        QCOMPARE(argumentsFromWideArgv(3, withHole), (std::vector<std::string>{"", "x"}));
    }

    void iconHoldsEverySizeCentredWithAlpha()
    {
        // A wide red logo: it is centred with transparent bands above and below.
        QImage logo(200, 100, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        const QByteArray file = windowsIconFile(logo, kAppIconSizes);
        const auto entries = readIconFile(file);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 9);
        QList<int> sizes;
        for (const IconEntry& e : *entries) {
            sizes.append(e.width);
            QCOMPARE(e.height, e.width);
            QCOMPARE(e.bitsPerPixel, 32);
            const QImage image = QImage::fromData(e.data);
            // The directory and the encoded image each carry a size, and the two have to agree.
            QCOMPARE(image.size(), QSize(e.width, e.width));
            QVERIFY(image.hasAlphaChannel());
            // At 16 pixels the 2:1 logo covers 16 x 8, which leaves rows 0 to 3 and 12 to 15
            // clear: (0, 0) is transparent and (8, 8) is red.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            QCOMPARE(image.pixelColor(e.width / 2, e.width / 2), QColor(Qt::red));
        }
        // Written out instead of using kAppIconSizes, so that a change to that constant, or to its
        // order, fails here.
        QCOMPARE(sizes, (QList<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
        QVERIFY(windowsIconFile(QImage(), kAppIconSizes).isEmpty());
    }

    // Ties the stored icon to the logo and the size list: changing either without making the icon
    // again fails this test.
    void programIconIsDrawnFromTheLogo()
    {
        QFile icon(qd::test::fixturePath(QStringLiteral("../../runner/resources/pavanel_app.ico")));
        QVERIFY2(icon.open(QIODevice::ReadOnly), qPrintable(icon.fileName()));
        const auto entries = readIconFile(icon.readAll());
        QVERIFY(entries);
        QList<int> sizes;
        for (const IconEntry& e : *entries)
            sizes.append(e.width);
        QCOMPARE(sizes, kAppIconSizes);
        // The largest image is the logo at 256 pixels, as the tool draws it.
        const QImage logo(qd::test::fixturePath(QStringLiteral("../../assets/images/logo_blue.png")));
        QVERIFY(!logo.isNull());
        // The size check above guarantees that the list is not empty and ends with the largest
        // image. Both sides are converted to ARGB32, so their colours are compared in the same
        // format.
        const QImage drawn = QImage::fromData(entries->constLast().data).convertToFormat(QImage::Format_ARGB32);
        const QImage expected =
            logo.convertToFormat(QImage::Format_ARGB32).scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(drawn.size(), expected.size());
        // Four sample points stand for the whole image, but each must match exactly, so the icon
        // has to be scaled with the same smooth filter.
        for (const QPoint p : {QPoint(0, 0), QPoint(40, 128), QPoint(128, 128), QPoint(200, 60)})
            QCOMPARE(drawn.pixelColor(p), expected.pixelColor(p));
    }
};

QTEST_MAIN(TestWindowsLayer)
#include "tst_windows_layer.moc"
