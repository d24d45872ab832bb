#pragma once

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

// Glyphs of the icon font used by the row card and its tables.
namespace boq_icon {
inline constexpr char16_t lock = 0xE897;
inline constexpr char16_t notes = 0xE26C;
inline constexpr char16_t pieChart = 0xE6C4;
inline constexpr char16_t schedule = 0xE8B5;
inline constexpr char16_t calendar = 0xE935;
inline constexpr char16_t copy = 0xE14D;
inline constexpr char16_t layers = 0xE53B;
inline constexpr char16_t build = 0xE869;
inline constexpr char16_t dropDown = 0xE5C5;
inline constexpr char16_t expandMore = 0xE5CF;
inline constexpr char16_t expandLess = 0xE5CE;
inline constexpr char16_t label = 0xE892;
inline constexpr char16_t photo = 0xE412;
inline constexpr char16_t straighten = 0xE41C;
} // namespace boq_icon

} // namespace qd
