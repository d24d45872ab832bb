// The quote export action: the quote made on a worker under a progress
// card, written into the chosen folder, and the messages that follow.

#include "documents/quote_pdf.h"

#include "core/ui/colors.h"
#include "core/ui/snack.h"
#include "documents/export_folder.h"
#include "documents/pdf_layout.h"
#include "documents/pdf_progress_card.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace qd {

namespace {

void showExportFailure(const QPointer<QWidget>& screen, const Translations& t, const QString& error)
{
    ui::SnackOptions options;
    options.background = QColor::fromRgba(ui::kErrorRed);
    ui::showSnackMessage(screen, t.tr(QStringLiteral("pdfExportFailed")).replace(QStringLiteral("{error}"), error),
                         options);
}

} // namespace

void showQuoteExportFailure(const QPointer<QWidget>& screen, const Translations& translations, const QString& error)
{
    showExportFailure(screen, translations, error);
}

QFuture<std::optional<SavedQuotePdf>> exportBillPdf(const QPointer<QWidget>& screen, const QuotePdfInput& input,
                                                    const std::function<QString()>& chooseFolder,
                                                    const PdfProgress& progress)
{
    using Outcome = std::optional<SavedQuotePdf>;
    const Translations t = input.translations;
    if (collectEstimateRows(input.rows).isEmpty()) {
        ui::showSnackMessage(screen, t.tr(QStringLiteral("noDataToExport")));
        return QtFuture::makeReadyFuture(Outcome());
    }
    QFuture<QByteArray> bytes = generateQuotePdfInBackground(input);
    // The pages done show on a card over the window while the worker runs.
    QPointer<PdfProgressCard> card;
    if (screen)
        card = new PdfProgressCard(screen->window(), t.tr(QStringLiteral("generatingFiles")));
    auto* watcher = new QFutureWatcher<QByteArray>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcher<QByteArray>::progressValueChanged, watcher,
                     [watcher, progress, card](int value) {
                         if (card)
                             card->setProgress(value, watcher->progressMaximum());
                         if (progress)
                             progress(value, watcher->progressMaximum());
                     });
    QObject::connect(watcher, &QFutureWatcher<QByteArray>::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(bytes);
    // The file is written even when the screen has gone; only the messages
    // depend on it. The folder is asked for here, on the UI thread; the
    // file (tens of megabytes on big projects, flushed to disk) is written
    // on a worker, so the window keeps answering meanwhile.
    return bytes
        .then(QCoreApplication::instance(),
              [input, chooseFolder, card](QFuture<QByteArray> done) -> QFuture<SavedQuotePdf> {
                  if (card)
                      card->dismiss();
                  try {
                      QByteArray pdf = done.result();
                      const QString folder = chooseFolder();
                      // The error reaches the message as thrown (QtConcurrent would
                      // wrap it in QUnhandledException).
                      return QtConcurrent::run(&documentWorkers(), [pdf = std::move(pdf), input,
                                                                    folder](QPromise<SavedQuotePdf>& promise) {
                          try {
                              promise.addResult(writeQuotePdf(pdf, input, folder));
                          } catch (...) {
                              promise.setException(std::current_exception());
                          }
                      });
                  } catch (...) {
                      return QtFuture::makeExceptionalFuture<SavedQuotePdf>(std::current_exception());
                  }
              })
        .unwrap()
        .then(QCoreApplication::instance(), [screen, t](QFuture<SavedQuotePdf> written) {
            try {
                const SavedQuotePdf saved = written.result();
                ui::SnackOptions options;
                options.durationMs = 5000;
                options.action = ui::SnackAction{t.tr(QStringLiteral("printSave")),
                                                 [path = saved.path] { openFileWithShell(path); }};
                ui::showSnackMessage(screen, quotePdfSavedMessage(t, saved), options);
                return Outcome(saved);
            } catch (const std::exception& e) {
                showExportFailure(screen, t, QString::fromUtf8(e.what()));
            } catch (...) {
                showExportFailure(screen, t, QStringLiteral("unknown error"));
            }
            return Outcome();
        });
}

} // namespace qd
