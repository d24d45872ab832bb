// The grid's "save_template" and "load_template" commands.

#include "boq/row_template_commands.h"

#include "boq/text_prompt.h"
#include "core/app_container.h"
#include "core/translations.h"
#include "core/ui/colors.h"
#include "core/ui/icons.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/save_error.h"
#include "core/ui/snack.h"
#include "core/ui/style.h"
#include "projects/project_dialogs.h"
#include "store/rows/computation_rows_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qd {

namespace {

// The two messages of these commands, "templateSaved" and "noTemplates", share this 4-second
// duration; the other options keep their defaults.
ui::SnackOptions messageOptions()
{
    ui::SnackOptions options;
    options.durationMs = 4000;
    return options;
}

QString templateKey(const char* k) { return QString::fromLatin1(k); }

// One entry of the picker: the name over its row count, and a delete
// button of its own (a click on it does not choose the entry).
QPushButton* templateOption(const Translations& t, const ProjectTemplate& entry, QWidget* parent,
                            QToolButton*& deleteButton)
{
    auto* option = new QPushButton(parent);
    option->setObjectName(QStringLiteral("templateOption"));
    option->setProperty("templateId", entry.templateId);
    ui::setKind(option, ui::kind::text);
    option->setCursor(Qt::PointingHandCursor);
    option->setAutoDefault(false);
    // The button has no text of its own, since the labels inside it carry the words, so assistive
    // tools need the name set here.
    option->setAccessibleName(entry.templateName);
    // Plain labels ignore mouse presses, so a press on the name or the count passes on to the
    // button around them and chooses the entry. The delete button takes its own presses.
    auto* line = new QHBoxLayout(option);
    line->setContentsMargins(12, 6, 4, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(entry.templateName, option);
    name->setObjectName(QStringLiteral("templateName"));
    QFont nameFont = name->font();
    nameFont.setWeight(QFont::Medium);
    name->setFont(nameFont);
    // The translated word is the same for each count: 12 rows give "12 " and the word, and so does
    // 1.
    auto* count = new QLabel(QString::number(entry.rowCount) + QLatin1Char(' ') + t.tr(templateKey("items")), option);
    count->setObjectName(QStringLiteral("templateRowCount"));
    ui::setKind(count, ui::kind::caption);
    texts->addWidget(name);
    texts->addWidget(count);
    line->addLayout(texts, 1);
    deleteButton = new QToolButton(option);
    deleteButton->setObjectName(QStringLiteral("templateDelete"));
    deleteButton->setIcon(ui::materialIcon(ui::icon::deleteIcon, QColor::fromRgb(ui::kErrorRed), 20));
    deleteButton->setToolTip(t.tr(templateKey("delete")));
    deleteButton->setAutoRaise(true);
    deleteButton->setCursor(Qt::PointingHandCursor);
    line->addWidget(deleteButton);
    // A push button computes its size hint from its text and icon and leaves a layout inside it
    // out, so the height is taken from the layout by hand. A hint of 46 gives 52, a hint of 60
    // gives 60.
    option->setMinimumHeight(std::max(52, line->sizeHint().height()));
    return option;
}

// The texts and the entry come by value, so they live in the coroutine's frame during the
// question; the repository is a plain pointer and must outlive it. The answer is true only after
// deleteTemplate returned without throwing. A refusal and a failed delete both answer false, which
// keeps the picker open.
QCoro::Task<bool> deleteFromPicker(QWidget* picker, Translations texts, ProjectTemplateRepository* repository,
                                   ProjectTemplate entry)
{
    const bool confirmed = co_await confirmDeleteTemplate(picker, texts, entry.templateName);
    if (!confirmed)
        co_return false;
    QPointer<QWidget> self(picker);
    try {
        repository->deleteTemplate(entry.templateId);
    } catch (const std::exception&) {
        ui::reportSaveError(self, texts, std::current_exception());
        co_return false; // the list stays as it was
    }
    co_return true;
}

} // namespace

// The translations come by reference and are read only before the wait, so the caller's object
// need not last until the answer. A name of blanks is still an answer, the empty string, while a
// cancelled dialog gives none; saveRowTemplate stops on both.
QCoro::Task<std::optional<QString>> showSaveTemplateDialog(QWidget* anchor, const Translations& translations)
{
    // Built before the wait: GCC 12 mishandles temporaries inside co_await.
    TextPromptSpec spec{.objectName = QStringLiteral("saveTemplateDialog"),
                        .title = translations.tr(templateKey("saveAsTemplate")),
                        .fieldLabel = translations.tr(templateKey("templateName")),
                        .initialText = QString(),
                        .cancelLabel = translations.tr(templateKey("cancel")),
                        .confirmLabel = translations.tr(templateKey("confirm")),
                        .fieldWidth = 0};
    const std::optional<QString> answer = co_await askText(anchor, std::move(spec));
    if (!answer)
        co_return std::nullopt;
    co_return answer->trimmed();
}

QCoro::Task<bool> confirmDeleteTemplate(QWidget* anchor, const Translations& translations, QString name)
{
    ConfirmDialogSpec spec{.title = translations.tr(templateKey("deleteTemplateConfirm")),
                           .text = name,
                           .cancelLabel = translations.tr(templateKey("cancel")),
                           .confirmLabel = translations.tr(templateKey("delete")),
                           .icon = std::nullopt,
                           .danger = true};
    const std::optional<bool> answer = co_await ConfirmDialog::ask(anchor, std::move(spec));
    // An absent answer compares unequal to true, so closing the question without choosing counts
    // as a refusal.
    co_return answer == true;
}

// The translations and the list are read only while the entries are built, before the wait. What
// the buttons need later, the id, the entry and onDelete, is copied into their handlers.
QCoro::Task<std::optional<QString>> showTemplatePicker(
    QWidget* anchor, const Translations& translations, const QList<ProjectTemplate>& templates,
    std::function<QCoro::Task<bool>(QWidget* picker, ProjectTemplate)> onDelete)
{
    auto* surface = new DialogSurface;
    surface->setObjectName(QStringLiteral("templatePicker"));
    surface->column()->setSpacing(4);
    auto* title = new QLabel(translations.tr(templateKey("loadTemplate")), surface);
    title->setObjectName(QStringLiteral("dialogTitle"));
    ui::setKind(title, ui::kind::dialogTitle);
    surface->column()->addWidget(title);
    surface->column()->addSpacing(8);
    for (const ProjectTemplate& entry : templates) {
        QToolButton* remove = nullptr;
        QPushButton* option = templateOption(translations, entry, surface, remove);
        surface->column()->addWidget(option);
        const QString id = entry.templateId;
        QObject::connect(option, &QPushButton::clicked, surface, [surface, id] { surface->answer(id); });
        QObject::connect(remove, &QToolButton::clicked, surface, [surface, onDelete, entry] {
            // The confirmation runs while the picker is still open, and the picker may be gone by
            // the time it ends. The guarded pointer lets the continuation notice that.
            QPointer<DialogSurface> picker(surface);
            onDelete(surface, entry).then([picker](bool deleted) {
                // Closed without a choice: the user opens the list again.
                if (deleted && picker)
                    picker->answer({});
            });
        });
    }
    const std::optional<QVariant> answer = co_await ui::showOverlayDialog(anchor, surface);
    // Two cases end without a choice: the overlay gives no answer, or it gives the invalid
    // QVariant that the delete handler sends to close the picker. A click on an entry sends its
    // id, which is valid.
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<> saveRowTemplate(QWidget* screen, AppContainer& container)
{
    // The screen can be destroyed while the dialog is open, so after the wait it is reached only
    // through this guarded pointer. The texts and the rows holder are also fetched beforehand,
    // which leaves the container untouched after the wait.
    QPointer<QWidget> self(screen);
    const Translations texts = container.get<TranslationsProvider>().state();
    ComputationRowsNotifier* rows = &container.get<ComputationRowsNotifier>();
    const std::optional<QString> name = co_await showSaveTemplateDialog(screen, texts);
    if (!name || name->isEmpty())
        co_return;
    try {
        // The call is synchronous, so the success message below is reached only when nothing was
        // thrown.
        rows->saveTemplate(*name);
    } catch (const std::exception&) {
        ui::reportSaveError(self, texts, std::current_exception());
        co_return;
    }
    ui::showSnackMessage(self, texts.tr(templateKey("templateSaved")), messageOptions());
}

QCoro::Task<> loadRowTemplate(QWidget* screen, AppContainer& container)
{
    QPointer<QWidget> self(screen);
    const Translations texts = container.get<TranslationsProvider>().state();
    ProjectTemplateRepository* repository = &container.get<ProjectTemplateRepository>();
    ComputationRowsNotifier* rows = &container.get<ComputationRowsNotifier>();
    QList<ProjectTemplate> templates;
    try {
        templates = repository->listTemplates();
    } catch (const std::exception&) {
        ui::reportSaveError(self, texts, std::current_exception());
        co_return;
    }
    // With no templates a message takes the place of a picker that would have nothing to choose.
    if (templates.isEmpty()) {
        ui::showSnackMessage(self, texts.tr(templateKey("noTemplates")), messageOptions());
        co_return;
    }
    // The lambda is no coroutine itself: it hands its captures to deleteFromPicker as arguments.
    // Were it to wait on its own, it would read captures that may be destroyed with the
    // std::function before the wait ends.
    std::function<QCoro::Task<bool>(QWidget*, ProjectTemplate)> onDelete =
        [repository, texts](QWidget* picker, ProjectTemplate t) {
            return deleteFromPicker(picker, texts, repository, std::move(t));
        };
    const std::optional<QString> chosen = co_await showTemplatePicker(screen, texts, templates, std::move(onDelete));
    // No choice, which includes a picker closed by a delete, leaves the rows as they are.
    if (chosen)
        rows->applyTemplate(*chosen);
}

} // namespace qd
