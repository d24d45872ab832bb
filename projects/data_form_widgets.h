#pragma once

// The controls of the project data form: segmented choices, the country
// field with its list, the project date field, the address field and the
// titled section card.

#include <QDate>
#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCompleter;
class QHBoxLayout;
class QLabel;
class QStandardItemModel;
class QVBoxLayout;

namespace qd {

// One choice out of a few segments; the chosen one is filled, the others
// outlined.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedChoice(QWidget* parent = nullptr);

    // glyph: an icon-font glyph shown before the label, or 0.
    QAbstractButton* addOption(int value, char16_t glyph, const QString& objectName);
    void setOptionText(int value, const QString& text);
    void setCurrent(int value);
    int current() const;
    // Redraws the segments in the current theme's colours.
    void refreshLook() { restyle(); }
    // Side by side where the segments fit, stacked where they do not.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Only for a choice made by the user.
    void chosen(int value);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    int rowWidth() const;
    QButtonGroup* m_group;
    QHBoxLayout* m_row;
};

// The country field: a name-filtered text with a list of the matching
// countries under it. It keeps the chosen country apart from its text:
// the country changes when the user picks a name, types one in full (in
// any letter case) or clears the text; when the field loses focus it shows
// the chosen country again, so what is shown is what is stored.
class CountryAutocompleteField : public QLineEdit {
    Q_OBJECT
public:
    explicit CountryAutocompleteField(const QString& country, QWidget* parent = nullptr);

    const QString& country() const { return m_country; }
    // The names the list shows for the current text, in order.
    QStringList options() const;
    QCompleter* completer() const { return m_completer; }
    // The name that Enter would choose now: the highlighted one, else the
    // first one offered.
    std::optional<QString> highlightedOption() const;

Q_SIGNALS:
    void countryChanged(const QString& country);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setCountry(const QString& country);
    void choose(const QString& name);
    void onEdited(const QString& text);
    void refreshOptions();
    void showOptions();

    QString m_country;
    QCompleter* m_completer;
    QStandardItemModel* m_model;
};

// A read-only field that shows a date as dd/MM/yyyy and asks for a new one
// when tapped.
class DateInputField : public QLineEdit {
    Q_OBJECT
public:
    explicit DateInputField(QWidget* parent = nullptr);
    void setDate(const std::optional<QDate>& date);
    const std::optional<QDate>& date() const { return m_date; }

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<QDate> m_date;
};

// An address: one line high, growing to two as the text wraps.
class AddressField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit AddressField(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
};

// Makes a typed lower-case letter that starts a word upper-case. Only
// typed letters are changed, never a paste or a text set by the program.
void capitaliseWords(QLineEdit* edit);

// A card with a title above its content.
class FormSectionCard : public QFrame {
    Q_OBJECT
public:
    FormSectionCard(const QString& objectName, QWidget* parent = nullptr);
    QLabel* title() const { return m_title; }
    QVBoxLayout* body() const { return m_body; }

private:
    QLabel* m_title;
    QVBoxLayout* m_body;
};

} // namespace qd
