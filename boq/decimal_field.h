#pragma once

// A dense one-line number field for the row card's figures.

#include <QLineEdit>

namespace qd {

// A dense one-line number field. Signed, it takes an optional leading minus
// then digits, points and commas; unsigned, only digits, points and commas
// (anything else typed or pasted is dropped). Commits belong to the caller:
// textEdited is the user's change, textChanged also fires for the program's.
class DecimalField : public QLineEdit {
    Q_OBJECT
public:
    explicit DecimalField(bool signedInput = false, QWidget* parent = nullptr);
    bool isSignedInput() const { return m_signed; }

    // A field a layout never narrows below its figure (its text, or else
    // its hint) shown whole, with its text margins.
    void setHoldsFigureWhole(bool holds);
    QSize minimumSizeHint() const override;

private:
    bool m_signed;
    bool m_holdsFigure = false;
};

} // namespace qd
