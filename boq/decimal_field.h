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

private:
    bool m_signed;
};

} // namespace qd
