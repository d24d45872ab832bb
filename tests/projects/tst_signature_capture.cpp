// Signature capture: the drawing pad (a click is no stroke, a drag is), the
// PNG it renders, the image import, and the workspace action that stores
// each role's image.

#include "projects/signature_capture.h"
#include "tests/projects/workspace_rig.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

using namespace qd;
using namespace qd::test;

namespace {
// The values fill SignatureTexts by position, so they must keep the order of its fields. Fixed
// words let the dialog run without translations.
SignatureTexts texts()
{
    return {QStringLiteral("Client signature"), QStringLiteral("Clear All"), QStringLiteral("Draw"),
            QStringLiteral("Load"), QStringLiteral("Photo"), QStringLiteral("Cancel"), QStringLiteral("Confirm")};
}

// A drag through the points, as the mouse gives it.
void drag(QWidget* pad, const QList<QPoint>& points)
{
    // The list needs at least one point, as first() and last() are read without a check. Positions
    // are in the pad's own coordinates.
    QTest::mousePress(pad, Qt::LeftButton, {}, points.first());
    for (const QPoint& p : points.mid(1)) {
        // A move is caused by no button, so the first button argument is NoButton; the left button
        // held down during the drag goes in the second.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), pad->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // Delivered before the call returns, so the event may live on the stack and the points
        // arrive in order.
        QCoreApplication::sendEvent(pad, &move);
    }
    QTest::mouseRelease(pad, Qt::LeftButton, {}, points.last());
}

// A small image without an alpha channel, which suits JPEG as well. The bytes are made in memory,
// so a test can later compare them with what the dialog answers.
QByteArray imageBytes(const char* format)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The directory must outlive the path, since QTemporaryDir deletes its content when it goes. A
// failure stops the whole run: QVERIFY returns without a value and cannot be used in a function
// that returns one.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
    return path;
}
} // namespace

class TestSignatureCapture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, so every dialog below is opened under
    // this factor.
    void init() { ui::setAnimationSpeedFactor(0.0); }

    void clickLeavesNoInkDragDoes()
    {
        SignatureDialog dialog(texts());
        dialog.resize(620, 360);
        dialog.show();
        // The pad gets its laid-out size with the shown window; the points used below have to fall
        // inside it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SignaturePad* pad = dialog.pad();
        auto* confirm = dialog.findChild<QPushButton*>(QStringLiteral("signatureConfirm"));
        // Confirm follows the ink: off in an empty pad, on after a stroke, off again after
        // clearing.
        QVERIFY(!confirm->isEnabled());

        QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(40, 40));
        // A press with a jitter below the drag distance is still a click.
        drag(pad, {QPoint(60, 40), QPoint(61, 40)});
        QVERIFY(!pad->hasStrokes());
        QVERIFY(!confirm->isEnabled());
        // An empty pad gives no value, not a blank image.
        QCOMPARE(pad->renderPng(), std::optional<QByteArray>());

        drag(pad, {QPoint(20, 30), QPoint(80, 60), QPoint(160, 40)});
        QCOMPARE(pad->strokes().size(), 1);
        // The stroke begins where the button went down, not where the drag distance was passed, so
        // the start of a line is not cut off.
        QCOMPARE(pad->strokes().first().first(), QPointF(20, 30));
        QVERIFY(confirm->isEnabled());

        dialog.findChild<QPushButton*>(QStringLiteral("signatureClear"))->click();
        QVERIFY(!pad->hasStrokes());
        QVERIFY(!confirm->isEnabled());
    }

    void renderIsInkOnTransparentAtThreeTimes()
    {
        SignatureDialog dialog(texts());
        dialog.resize(620, 360);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        SignaturePad* pad = dialog.pad();
        drag(pad, {QPoint(20, 40), QPoint(220, 40)});
        const std::optional<QByteArray> png = pad->renderPng();
        QVERIFY(png);
        // The first four bytes of the PNG signature. The escape ends at P, which is no hex digit.
        QVERIFY(png->startsWith("\x89PNG"));
        const QImage image = QImage::fromData(*png, "PNG");
        // Three image pixels for each pad unit, in both directions.
        QCOMPARE(image.size(), pad->size() * 3);
        // Two opposite corners far from the line must stay fully transparent, so the pad's
        // background is not part of the image.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
        // The middle of the line, in image pixels, is the ink.
        const QRgb ink = image.pixel(120 * 3, 40 * 3);
        // The line runs from x 20 to 220 at y 40, so its middle is (120, 40) on the pad and (360,
        // 120) in the image. There it must be fully opaque.
        QCOMPARE(qAlpha(ink), 255);
        // The mask drops the alpha byte, leaving red, green and blue to compare.
        QCOMPARE(QColor(ink).rgb() & 0xFFFFFF, QRgb(0x1A237E));
    }

    void importKeepsBytesOfImagesOnly()
    {
        QTemporaryDir dir;
        const QByteArray jpeg = imageBytes("JPG");
        const QString jpegPath = writeFile(dir, QStringLiteral("sig.jpg"), jpeg);
        // The name says PNG and the content does not: the content has to decide.
        const QString textPath = writeFile(dir, QStringLiteral("notes.png"), QByteArray("not an image"));

        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // One entry for each click on import, in order: the text file, nothing picked, the real
        // image. The empty string becomes nullopt in the picker.
        QStringList picks{textPath, QString(), jpegPath};
        SignatureDialog::setImagePicker([&picks](QWidget*) -> std::optional<QString> {
            const QString next = picks.takeFirst();
            return next.isEmpty() ? std::nullopt : std::optional<QString>(next);
        });
        // The dialog's task keeps running while the test goes on; result tells when it has
        // finished and with what. Events are processed once so that the dialog is there to be
        // found under the window.
        auto result = start(showSignatureDialog(&window, texts()));
        QCoreApplication::processEvents();
        auto* dialog = window.findChild<SignatureDialog*>();
        QVERIFY(dialog);
        drag(dialog->pad(), {QPoint(20, 40), QPoint(120, 40)});
        auto* import = dialog->findChild<QPushButton*>(QStringLiteral("signatureImport"));
        import->click(); // not an image: refused, the strokes stay
        QCoreApplication::processEvents();
        // Still unfinished means the dialog stays open and the user can try again or confirm the
        // drawing.
        QVERIFY(!result->finished);
        QVERIFY(dialog->pad()->hasStrokes());
        import->click(); // nothing picked
        QCoreApplication::processEvents();
        QVERIFY(!result->finished);
        import->click();
        // The answer may pass through several queued steps before the task ends, so events are
        // processed more than once.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QVERIFY(result->ok());
        // The answer is the file's bytes unchanged: not encoded again, and not the stroke drawn
        // earlier.
        QCOMPARE(*result->value, std::optional<QByteArray>(jpeg));
        // The picker is shared by all dialogs and the one above refers to the local list, so it
        // must be replaced before the list goes away.
        SignatureDialog::setImagePicker([](QWidget*) { return std::optional<QString>(); });
    }

    // A picked image larger than 1600 x 1600 is scaled to fit in its own
    // kind (transparency kept); one that fits keeps its bytes.
    void importScalesLargeImages_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("stored");
        // The longer side becomes 1600 and the other follows: 4000 * 1600 / 6000 = 1066.67, cut to
        // 1066.
        QTest::newRow("6000 x 4000 jpeg") << QSize(6000, 4000) << QByteArray("JPEG") << QSize(1600, 1066);
        // Here the height is the limit: 900 * 1600 / 2700 = 533.33, cut to 533.
        QTest::newRow("tall png with transparency") << QSize(900, 2700) << QByteArray("PNG") << QSize(533, 1600);
        // Exactly at the limit still fits, so this row also expects the original bytes.
        QTest::newRow("1600 x 1600 png") << QSize(1600, 1600) << QByteArray("PNG") << QSize(1600, 1600);
    }
    void importScalesLargeImages()
    {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        QFETCH(QSize, stored);
        const bool png = format == "PNG";
        QImage image(size, png ? QImage::Format_ARGB32 : QImage::Format_Grayscale8);
        image.fill(png ? QColor(Qt::transparent) : QColor(Qt::white));
        // Blackens the top left quarter and leaves the rest white or transparent. The unnamed
        // painter ends with the statement, so the image is free to be saved.
        QPainter(&image).fillRect(QRect(QPoint(0, 0), size / 2), Qt::black);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format.constData()));
        QTemporaryDir dir;
        // The suffix names no image format, so the kind must be found from the content.
        const QString path = writeFile(dir, QStringLiteral("signature.img"), bytes);

        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SignatureDialog::setImagePicker([path](QWidget*) { return std::optional<QString>(path); });
        auto result = start(showSignatureDialog(&window, texts()));
        QCoreApplication::processEvents();
        auto* dialog = window.findChild<SignatureDialog*>();
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("signatureImport"))->click();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        SignatureDialog::setImagePicker([](QWidget*) { return std::optional<QString>(); });
        QVERIFY(result->ok());
        // Two layers: the outer value says that the task answered, the inner one that the answer
        // is an image and not a cancel.
        QVERIFY(*result->value);
        const QByteArray answered = **result->value;
        if (stored == size)
            QCOMPARE(answered, bytes);
        // QBuffer takes a pointer to non-const bytes; the reader opens it for reading only, so the
        // answer is not changed.
        QBuffer read(const_cast<QByteArray*>(&answered));
        QImageReader reader(&read);
        // Asked before read(), while the image is still ahead in the buffer. Qt gives format names
        // in small letters, hence toLower().
        QCOMPARE(reader.format(), format.toLower());
        const QImage kept = reader.read();
        QCOMPARE(kept.size(), stored);
        // (2, 2) lies in the black quarter at both the original and the scaled size, so the
        // picture has kept its content and its orientation.
        QCOMPARE(qGray(kept.pixel(2, 2)), 0);
        // The opposite corner was never painted, so in a PNG it must still be transparent after
        // scaling.
        if (png)
            QCOMPARE(qAlpha(kept.pixel(kept.width() - 2, kept.height() - 2)), 0);
    }

    void captureStoresEachRole()
    {
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        SignaturesNotifier& signatures = rig.get<SignaturesNotifier>();
        // Runs one whole capture: starts the action, finds its dialog, answers it and waits for
        // the task to end. Confirming needs a drag first, because the button is off without ink.
        const auto capture = [&](SignatureRole role, bool confirm) {
            auto done = start(captureSignature(screen, rig.container, role));
            rig.settle();
            auto* dialog = rig.window.findChild<SignatureDialog*>();
            QVERIFY(dialog);
            if (confirm) {
                drag(dialog->pad(), {QPoint(20, 40), QPoint(120, 60)});
                rig.closeDialog(WorkspaceRig::Close::press, QStringLiteral("signatureConfirm"));
            } else {
                rig.closeDialog(WorkspaceRig::Close::press, QStringLiteral("signatureCancel"));
            }
            // Lets the action go on after the dialog has closed, so the image is stored and the
            // message shown before the caller checks them.
            rig.settle();
            QVERIFY(done->ok());
        };

        // Cancelling comes first, while nothing is stored and no message has been shown, so any
        // trace it left would be seen.
        capture(SignatureRole::client, false);
        QCOMPARE(signatures.state(), SignaturesState());
        QCOMPARE(rig.snackText(), QString());

        capture(SignatureRole::client, true);
        QVERIFY(signatures.state().client);
        QCOMPARE(rig.snackText(), QStringLiteral("✓ ") + rig.tr("signatureClient"));
        QCOMPARE(rig.snack()->durationMs(), 2000);
        // A copy, kept to show that the technician's capture below leaves the client's image
        // alone.
        const QByteArray firstClient = *signatures.state().client;
        // The image must be in the project's file as well as in the notifier, with the same bytes.
        QCOMPARE(readSignatureImage(rig.get<KnownFolders>(), QStringLiteral("p1"), SignatureRole::client),
                 std::optional<QByteArray>(firstClient));

        capture(SignatureRole::technician, true);
        QVERIFY(signatures.state().technician);
        QCOMPARE(signatures.state().client, std::optional<QByteArray>(firstClient));
        QCOMPARE(rig.snackText(), QStringLiteral("✓ ") + rig.tr("signatureTechnician"));
    }

    void failedSaveIsReportedAndKeepsTheOldImage()
    {
        WorkspaceRig rig;
        ProjectWorkspaceScreen* screen = rig.open(rig.stored(QStringLiteral("p1")), {});
        SignaturesNotifier& signatures = rig.get<SignaturesNotifier>();
        rig.settle(); // its first load
        // Saved after the first load has settled, so that load cannot finish later and replace
        // this value.
        signatures.saveSignature(SignatureRole::client, QByteArray("old"));
        // The file's place taken by a folder: the write cannot happen.
        const QString file = signatureImageFile(rig.get<KnownFolders>(), QStringLiteral("p1"), SignatureRole::client);
        // Also shows that the save above did write a file, since there must be one to remove.
        QVERIFY(QFile::remove(file));
        // The folder has another one inside, so it is not empty and cannot be removed like a file
        // or an empty folder.
        QVERIFY(QDir().mkpath(file + QStringLiteral("/x")));
        auto done = start(captureSignature(screen, rig.container, SignatureRole::client));
        rig.settle();
        auto* dialog = rig.window.findChild<SignatureDialog*>();
        QVERIFY(dialog);
        drag(dialog->pad(), {QPoint(20, 40), QPoint(120, 60)});
        rig.closeDialog(WorkspaceRig::Close::press, QStringLiteral("signatureConfirm"));
        rig.settle();
        // The action ends normally even though the save failed: the user is told by the message,
        // and no exception reaches the caller.
        QVERIFY(done->ok());
        QCOMPARE(rig.snackText(), rig.tr("errorOccurred"));
        // The notifier keeps the earlier image in memory, so a failed save does not show the new
        // one as stored.
        QCOMPARE(signatures.state().client, std::optional<QByteArray>(QByteArray("old")));
    }
};

QTEST_MAIN(TestSignatureCapture)
#include "tst_signature_capture.moc"
