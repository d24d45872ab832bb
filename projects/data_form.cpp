// The project data form: its construction, the state it reads from its
// editors into a draft, the checks at start and the field validation.

#include "projects/data_form.h"

#include "projects/data_form_fields.h"

#include "core/app_container.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/translations.h"
#include "core/ui/calendar.h"
#include "core/ui/overlay_dialog.h"
#include "core/ui/save_error.h"
#include "core/ui/style.h"
#include "core/ui/top_bar.h"
#include "core/validators.h"
#include "projects/data_form_inputs.h"
#include "projects/data_form_widgets.h"
#include "projects/project_pages.h"
#include "store/drafts/config_draft_service.h"
#include "store/project/project_config_notifier.h"
#include "store/project/user_scope.h"
#include "store/zones/zones_store.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace qd {

namespace {

// Builds the form page around one draft and turns what its editors hold back into a new draft. The
// constructor creates the widgets, connects the save triggers and leaves the check of existing
// rows to the event loop. Text stays in the editors until buildDraft reads it, while date,
// currency and client type live in members. An edit raises m_hasUnsavedChanges, which the timer,
// lifecycle, leave and destructor saves consult before writing. Validation reads the same editors
// but holds back only the save that continues into the workspace: an autosave stores fields that
// do not pass.
const QString kConfigStep = QStringLiteral("config");

// A null editor, as in the default entry of a field missing from m_fields, fails both casts and
// gives empty text.
QString editorText(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        return plain->toPlainText();
    return {};
}

void setErrorLook(QWidget* editor, bool error)
{
    ui::setStyleFlag(editor, "invalid", error);
}

// Empty text still gives an engaged optional, so a cleared surname goes into the changes as an
// empty string and not as an unset value.
std::optional<QString> optionalText(const QString& text)
{
    return text;
}

} // namespace

ProjectConfig projectConfigToPublish(const ConfigDraft& draft, const ProjectConfig& open)
{
    ProjectConfig config = ProjectConfig::fromDraft(draft);
    // With another project open, the values from fromDraft stand; taking over the open
    // configuration's rate would mix the prices of two projects. With the ids equal and an open
    // rate of 40, the result carries 40 whatever the draft says.
    if (open.projectId == draft.draftId)
        config = config.copyWith({.hourlyRate = open.hourlyRate, .kSg = open.kSg, .kUi = open.kUi});
    return config;
}

// ------------------------------------------------------------ ProjectDataForm

ProjectDataForm::ProjectDataForm(AppContainer& container, ConfigDraft draft, bool embedded, int autosavePeriodMs,
                                 QWidget* parent)
    : ui::Page(parent),
      m_container(container),
      m_service(userScoped<ConfigDraftService>(container)),
      m_translations(container.get<TranslationsProvider>()),
      m_embedded(embedded),
      m_draft(std::move(draft)),
      m_currency(m_draft.currency),
      m_clientType(m_draft.clientType)
{
    setObjectName(QStringLiteral("projectDataForm"));
    if (m_draft.projectDate)
        m_projectDate = m_draft.projectDate->date();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Embedded, the form has no bar of its own and m_topBarTitle stays null.
    if (!m_embedded) {
        QWidget* bar = ui::buildTopNavigationBar(this, m_translations.state(), [this] { goHome(); },
                                                 m_translations.state().tr(QStringLiteral("projectConfiguration")),
                                                 {}, true);
        m_topBarTitle = bar->findChild<QLabel*>(QStringLiteral("topBarTitle"));
        root->addWidget(bar);
    }

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dataFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("dataFormBody"));
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(16, 20, 16, 24);
    auto* column = new QWidget(inner);
    column->setObjectName(QStringLiteral("dataFormColumn"));
    column->setMaximumWidth(700);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred, at most 700 wide: the side stretches take what is left.
    centre->addStretch(1);
    // The factor 1000 against 1 on each side gives the column nearly all the width until its
    // maximum stops it. In a body 1032 wide, 1000 remain inside the margins: the column takes 700
    // and each side gets about 150.
    centre->addWidget(column, 1000);
    centre->addStretch(1);
    scroll->setWidget(inner);
    root->addWidget(scroll, 1);

    buildForm(column);
    // Run once by hand, as the connection below reports only later changes.
    retranslate();
    connect(&m_translations, &StateHolderBase::changed, this, guardedSlot([this] { retranslate(); }));

    // The application's lifecycle: paused or inactive, and its end.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            guardedSlot([this](Qt::ApplicationState state) { didChangeAppLifecycleState(state); }));
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, guardedSlot([this] { saveIfDirty(); }));

    m_autosaveTimer = new QTimer(this);
    // QTimer would fire an interval of 0 on every pass of the event loop, so startAutosaveTimer
    // starts the timer only for a longer one.
    m_autosaveTimer->setInterval(autosavePeriodMs);
    connect(m_autosaveTimer, &QTimer::timeout, this, guardedSlot([this] { autosave(); }));
    startAutosaveTimer();

    // Runs once control is back in the event loop, with the form fully constructed; if the form is
    // destroyed before that, the call is dropped.
    QTimer::singleShot(0, this, guardedSlot([this] { runStartChecks(); }));
}

void ProjectDataForm::changeEvent(QEvent* event)
{
    ui::Page::changeEvent(event);
    // A theme switch repaints the segment icons in its colours.
    if (event->type() == QEvent::PaletteChange && !m_recolouring) {
        // The flag stops recursion: a palette change raised by the refresh itself comes back here
        // and ends at the check above.
        m_recolouring = true;
        m_currencyChoice->refreshLook();
        m_clientTypeChoice->refreshLook();
        m_recolouring = false;
    }
}

ProjectDataForm::~ProjectDataForm()
{
    m_autosaveTimer->stop();
    // The last save has to happen in this destructor, because buildDraft reads the editors and the
    // base class deletes the child widgets afterwards.
    guarded([this] { saveIfDirty(); });
}

// ----------------------------------------------------------------- the state

QString ProjectDataForm::country() const
{
    return m_countryField->country();
}

bool ProjectDataForm::autosaveRunning() const
{
    return m_autosaveTimer->isActive();
}

QString ProjectDataForm::fieldText(Field field) const
{
    return editorText(m_fields.value(field).editor);
}

void ProjectDataForm::markUnsaved()
{
    // Nothing is written here; several edits within one timer period end in a single save.
    m_hasUnsavedChanges = true;
}

// Visibility also decides what is checked: validateAll skips hidden boxes, so an empty company
// name does not hold up a physical client. Text in a hidden editor is kept, and buildDraft passes
// over it. The four entries must already be in m_fields, since operator[] would insert one with a
// null box. The form is not marked unsaved here.
void ProjectDataForm::setClientType(ClientType type)
{
    m_clientType = type;
    const bool physical = type == ClientType::physical;
    m_fields[Field::clientName].box->setVisible(physical);
    m_fields[Field::clientSurname].box->setVisible(physical);
    m_fields[Field::companyName].box->setVisible(!physical);
    m_fields[Field::rccmClient].box->setVisible(!physical);
}

// Starts from m_draft and changes neither it nor the unsaved flag; the caller stores the result.
// Texts are trimmed, and the language is the application's current one. With a stored date of 3
// May 14:30 and 3 May still picked, no date change is set; picking 4 May sets 4 May 00:00 local
// time.
ConfigDraft ProjectDataForm::buildDraft() const
{
    auto text = [this](Field f) { return fieldText(f).trimmed(); };
    ConfigDraft::Changes changes;
    changes.country = country();
    changes.city = text(Field::city);
    changes.municipality = text(Field::municipality);
    changes.projectRef = text(Field::projectRef);
    changes.projectAddress = text(Field::projectAddress);
    changes.clientAddress = text(Field::clientAddress);
    changes.technicianAddress = text(Field::technicianAddress);
    // The stored time of day stays when the day is the same.
    if (m_projectDate && !(m_draft.projectDate && m_draft.projectDate->date() == *m_projectDate))
        changes.projectDate = QDateTime(*m_projectDate, QTime(0, 0), Qt::LocalTime);
    changes.clientType = m_clientType;
    if (m_clientType == ClientType::physical) {
        changes.clientName = text(Field::clientName);
        changes.clientSurname = optionalText(text(Field::clientSurname));
    } else {
        // A company's name fills both the client name and the company name, so code reading only
        // the client name still finds one.
        changes.clientName = text(Field::companyName);
        changes.companyName = optionalText(text(Field::companyName));
        changes.rccmClient = optionalText(text(Field::rccmClient));
    }
    changes.technicianName = text(Field::technicianName);
    changes.technicianSurname = optionalText(text(Field::technicianSurname));
    changes.technicianTitle = text(Field::technicianTitle);
    changes.technicianRccm = text(Field::technicianRccm);
    changes.currency = m_currency;
    changes.language = m_container.get<LanguageNotifier>().state();
    return m_draft.copyWith(m_container.get<Clock>().now(), changes);
}

// ---------------------------------------------------------------- start checks

void ProjectDataForm::runStartChecks()
{
    // Both checks ask the same count: live rows lock the currency, none put
    // the project back at its set-up step.
    int rows = 0;
    try {
        rows = m_service->countProjectRows(m_draft.draftId);
    } catch (const std::exception&) {
        // With the count unknown, the currency is not locked and the step is not touched.
        return;
    }
    if (rows > 0) {
        m_currencyLocked = true;
        m_currencyChoice->setEnabled(false);
        m_currencyLockedHint->show();
        return;
    }
    try {
        m_service->setLastStep(m_draft.draftId, kConfigStep);
    } catch (const std::exception&) {
    }
}

// ------------------------------------------------------------------ validation

std::optional<QString> ProjectDataForm::validationMessage(Field field) const
{
    const data_form::FieldSpec& spec = data_form::specOf(field);
    const QString text = fieldText(field);
    const Translations& t = m_translations.state();
    switch (spec.check) {
    case data_form::Check::none: return std::nullopt;
    case data_form::Check::name: return validateName(text, t.tr(QString::fromLatin1(spec.messageKey)));
    case data_form::Check::noSpecialCharacters: return validateNoSpecialCharacters(text);
    case data_form::Check::companyName: return validateCompanyName(text, t.tr(QString::fromLatin1(spec.messageKey)));
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a newly added check.
    return std::nullopt;
}

void ProjectDataForm::showValidation(Field field)
{
    const FieldUi& ui = m_fields[field];
    const std::optional<QString> message = validationMessage(field);
    // A passing field gets its old message cleared and hidden, so shownError stops reporting it.
    ui.error->setText(message.value_or(QString()));
    ui.error->setVisible(message.has_value());
    setErrorLook(ui.editor, message.has_value());
}

void ProjectDataForm::showCountryValidation()
{
    // The country is not part of m_fields, so it has its own rule: text of spaces alone counts as
    // empty.
    const bool empty = m_countryField->text().trimmed().isEmpty();
    m_countryError->setText(empty ? m_translations.state().tr(QStringLiteral("countryRequired")) : QString());
    m_countryError->setVisible(empty);
    setErrorLook(m_countryField, empty);
}

bool ProjectDataForm::validateAll()
{
    bool valid = true;
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        // isVisibleTo asks whether the box would show if the form did, so the result is the same
        // while the form itself is hidden.
        if (!it->box->isVisibleTo(this))
            continue;
        it->touched = true;
        showValidation(it.key());
        // There is no early exit: after a first invalid field the later ones still pass through
        // showValidation, and the user sees all messages at once.
        valid = valid && !validationMessage(it.key()).has_value();
    }
    m_countryTouched = true;
    showCountryValidation();
    return valid && !m_countryField->text().trimmed().isEmpty();
}

std::optional<QString> ProjectDataForm::shownError(Field field) const
{
    const FieldUi ui = m_fields.value(field);
    // A message whose surrounding box is hidden counts as not shown, too.
    if (!ui.error || !ui.error->isVisibleTo(this))
        return std::nullopt;
    return ui.error->text();
}

std::optional<QString> ProjectDataForm::shownCountryError() const
{
    if (!m_countryError->isVisibleTo(this))
        return std::nullopt;
    return m_countryError->text();
}

} // namespace qd
