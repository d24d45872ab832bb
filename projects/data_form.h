#pragma once

// The set-up form of one project: reference, place, address, date and
// currency, client and responsible technician. It keeps the project's
// draft stored while the user works: every field edit marks it unsaved,
// and while it is unsaved it is written every five seconds, when the
// application is paused, becomes inactive or quits, when the page is left
// and when the form goes away.
//
// It runs as a full page (top bar, leave guard, "save and continue" into
// the workspace) or embedded in the workspace's coordinates section, where
// every save also republishes the open project's configuration.

#include "core/enums.h"
#include "core/ui/navigator.h"
#include "core/ui/page_route.h"
#include "store/records/config_draft.h"
#include "store/records/project_config.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qd {

class AppContainer;
class ConfigDraftService;
class CountryAutocompleteField;
class DateInputField;
class FormSectionCard;
class ProjectConfigNotifier;
class SegmentedChoice;
class TranslationsProvider;

// The configuration the embedded form publishes for its draft: the draft's
// fields, with the hourly rate and coefficients the open project's
// configuration already holds when it is this project, since the price
// analysis keeps them there.
ProjectConfig projectConfigToPublish(const ConfigDraft& draft, const ProjectConfig& open);

class ProjectDataForm : public ui::Page {
    Q_OBJECT
public:
    static constexpr int kAutosavePeriodMs = 5000;

    // The text fields, in the order of the form.
    enum class Field {
        projectRef,
        city,
        municipality,
        projectAddress,
        clientName,
        clientSurname,
        companyName,
        rccmClient,
        clientAddress,
        technicianName,
        technicianSurname,
        technicianTitle,
        technicianRccm,
        technicianAddress,
    };

    // A period of 0 runs no timer (the other save triggers stay).
    ProjectDataForm(AppContainer& container, ConfigDraft draft, bool embedded,
                    int autosavePeriodMs = kAutosavePeriodMs, QWidget* parent = nullptr);
    // Writes what is still unsaved.
    ~ProjectDataForm() override;

    bool isEmbedded() const { return m_embedded; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    bool currencyLocked() const { return m_currencyLocked; }
    bool autosaveRunning() const;
    // The draft the next save starts from.
    const ConfigDraft& draft() const { return m_draft; }
    QString country() const;
    CurrencyType currency() const { return m_currency; }
    ClientType clientType() const { return m_clientType; }
    std::optional<QDate> projectDate() const { return m_projectDate; }
    QString fieldText(Field field) const;

    // A new draft from the fields, updated now.
    ConfigDraft buildDraft() const;

    // The save of the lifecycle and of the form's end.
    void saveIfDirty();
    // The save of the timer and of the leave guard; false when it failed
    // (the form then stays unsaved and tries again).
    bool autosave();
    // Embedded: hands the draft to the open project's configuration.
    void publishToProjectConfig(const ConfigDraft& draft);
    // The button's action: validate, save, mark the measurement step,
    // publish the configuration and open the workspace. False (and the
    // form stays) when a field is invalid or a step failed.
    bool saveAndContinue();
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // The leave guard: saves what is unsaved before the page may go.
    bool mayPop() override;

    // Checks every shown field and shows the messages; true when all pass.
    bool validateAll();
    // The message shown under a field, or none.
    std::optional<QString> shownError(Field field) const;
    std::optional<QString> shownCountryError() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct FieldUi {
        QWidget* box = nullptr; // caption, editor and message
        QWidget* editor = nullptr;
        QLabel* caption = nullptr;
        QLabel* error = nullptr;
        bool touched = false;
    };

    void buildForm(QWidget* column);
    QWidget* addField(Field field, QWidget* parent);
    void markUnsaved();
    std::optional<QString> validationMessage(Field field) const;
    void showValidation(Field field);
    void showCountryValidation();
    void setClientType(ClientType type);
    void retranslate();
    void runStartChecks();
    void pickDate();
    void startAutosaveTimer();
    void saveFields(const ConfigDraft& draft);
    void reportFailure(std::exception_ptr failure);
    QWidget* reportAnchor() const;
    ProjectConfigNotifier& configHolder();
    void goHome();

    AppContainer& m_container;
    std::shared_ptr<ConfigDraftService> m_service;
    TranslationsProvider& m_translations;
    ProjectConfigNotifier* m_configHolder = nullptr;
    const bool m_embedded;
    ConfigDraft m_draft;
    CurrencyType m_currency;
    ClientType m_clientType;
    std::optional<QDate> m_projectDate;
    bool m_currencyLocked = false;
    bool m_hasUnsavedChanges = false;
    // A failing streak is reported once, at its first failure.
    bool m_failing = false;
    bool m_timerCancelled = false;
    QTimer* m_autosaveTimer = nullptr;

    QHash<Field, FieldUi> m_fields;
    CountryAutocompleteField* m_countryField = nullptr;
    QLabel* m_countryCaption = nullptr;
    QLabel* m_countryError = nullptr;
    bool m_countryTouched = false;
    DateInputField* m_dateField = nullptr;
    QLabel* m_dateCaption = nullptr;
    QLabel* m_currencyCaption = nullptr;
    SegmentedChoice* m_currencyChoice = nullptr;
    QLabel* m_currencyLockedHint = nullptr;
    SegmentedChoice* m_clientTypeChoice = nullptr;
    QList<FormSectionCard*> m_cards;
    QPushButton* m_saveAndContinue = nullptr;
    QLabel* m_topBarTitle = nullptr;
    bool m_datePickerOpen = false;
    bool m_recolouring = false;
};

// The workspace's coordinates section: loads the open project's draft once
// and shows the embedded form for it; a spinner while loading, nothing when
// there is no such draft or the load failed.
class ProjectCoordinatesPage : public QWidget {
    Q_OBJECT
public:
    explicit ProjectCoordinatesPage(AppContainer& container, QWidget* parent = nullptr);
    ProjectDataForm* form() const { return m_form; }

private:
    void load();
    AppContainer& m_container;
    QPointer<ProjectDataForm> m_form;
};

// Run by the workspace when it opens editable: records that the open
// project is at its measurement step and loads its zones. Failures are
// ignored.
void markMeasurementStep(AppContainer& container);

} // namespace qd
